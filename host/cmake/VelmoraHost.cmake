# Build rules shared by the program and its test variants.

# Embeds every file of DIST_DIR into TARGET as its asset table. The target is
# rebuilt when a file of the client changes, appears or disappears, or when
# one of the files after DEPENDS does (for a client made during the build).
function(velmora_embed_web_client target dist_dir)
  cmake_parse_arguments(PARSE_ARGV 2 EMBED "" "" "DEPENDS")
  file(GLOB_RECURSE client_files CONFIGURE_DEPENDS "${dist_dir}/*")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-assets")
  file(MAKE_DIRECTORY "${out_dir}")
  add_custom_command(
    OUTPUT "${out_dir}/assets.bin" "${out_dir}/assets.cpp"
    COMMAND velmora_asset_pack "${dist_dir}" "${out_dir}/assets.bin" "${out_dir}/assets.cpp"
    DEPENDS velmora_asset_pack ${client_files} ${EMBED_DEPENDS}
    COMMENT "Embedding the web client from ${dist_dir} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out_dir}/assets.cpp")
  set_source_files_properties("${out_dir}/assets.cpp" PROPERTIES OBJECT_DEPENDS "${out_dir}/assets.bin")
endfunction()

# Compiles the build settings into TARGET. Any setting can be overridden for
# a test variant, e.g. SERVICE_BASE_URL http://127.0.0.1:1234/api.
function(velmora_build_config target)
  set(keys PRODUCT_NAME VERSION APP_ID SERVICE_BASE_URL WEB_ORIGIN DEV_WEB_ORIGIN DEV_WEB_HOST
           UPDATE_ENDPOINT UPDATE_PUBLIC_KEY KEYCHAIN_ANSWER_SECONDS)
  cmake_parse_arguments(PARSE_ARGV 1 CFG "" "${keys}" "")
  set(VELMORA_CFG_VERSION "${PROJECT_VERSION}")
  foreach(key IN LISTS keys)
    if(DEFINED CFG_${key})
      set(VELMORA_CFG_${key} "${CFG_${key}}")
    elseif(NOT key STREQUAL "VERSION")
      set(VELMORA_CFG_${key} "${VELMORA_${key}}")
    endif()
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}-build-config.cpp")
  configure_file("${VELMORA_HOST_SOURCE_DIR}/src/lib/config/build_config.cpp.in" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# Writes OUTPUT, a C++ source defining NAMESPACE::SYMBOL (the bytes of FILE)
# and NAMESPACE::SYMBOLSize. Regenerated when FILE changes.
function(velmora_embed_file file output namespace symbol)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(CONFIGURE OUTPUT "${output}" CONTENT
"// Generated from ${file}; do not edit.
#include <cstddef>
namespace @namespace@ {
extern const unsigned char @symbol@[];
extern const std::size_t @symbol@Size;
const unsigned char @symbol@[] = {@bytes@};
const std::size_t @symbol@Size = @size@;
}
" @ONLY)
endfunction()
