# Copies the built web client from SOURCE to DEST with the Service base URL
# FROM replaced by TO in its scripts, for test builds of the program that talk
# to a Service of the test's own. Fails when no script names FROM, so a client
# built for another Service is never embedded unchanged.
#   cmake -DSOURCE=dir -DDEST=dir -DFROM=url -DTO=url -P RetargetWebClient.cmake
foreach(required SOURCE DEST FROM TO)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RetargetWebClient: ${required} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${DEST}")
file(COPY "${SOURCE}/" DESTINATION "${DEST}")
file(GLOB_RECURSE scripts "${DEST}/*.js")
set(replaced FALSE)
foreach(script IN LISTS scripts)
  file(READ "${script}" text)
  string(FIND "${text}" "${FROM}" at)
  if(at GREATER -1)
    string(REPLACE "${FROM}" "${TO}" text "${text}")
    file(WRITE "${script}" "${text}")
    set(replaced TRUE)
  endif()
endforeach()
if(NOT replaced)
  message(FATAL_ERROR "RetargetWebClient: no script of ${SOURCE} uses the Service base URL ${FROM}; "
                      "build the web client with the same Service base URL as the program")
endif()
