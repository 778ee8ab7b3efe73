# One velmora_fuzz_target per parser or decoder that takes outside input.

set(HOST_SRC "${VELMORA_ROOT}/host/src")
set(SERVICE_SRC "${VELMORA_ROOT}/service/src")

# The Service: request bodies of time entries and timers, JSON to a validated
# command.
velmora_fuzz_target(request_body
  SOURCES ${VELMORA_ROOT}/service/fuzz/request_body.cpp
    ${SERVICE_SRC}/api/body.cpp
    ${SERVICE_SRC}/api/commands.cpp
    ${SERVICE_SRC}/util/crypto.cpp
    ${SERVICE_SRC}/util/dates.cpp
  INCLUDES ${SERVICE_SRC}
  LIBS sodium)

# The host bridge: messages posted by pages.
velmora_fuzz_target(bridge_router
  SOURCES targets/bridge_router.cpp
    ${HOST_SRC}/lib/bridge/args.cpp
    ${HOST_SRC}/lib/bridge/command_table.cpp
    ${HOST_SRC}/lib/bridge/facilities.cpp
    ${HOST_SRC}/lib/bridge/origin.cpp
    ${HOST_SRC}/lib/bridge/router.cpp
    ${HOST_SRC}/lib/keychain/keychain.cpp
    ${HOST_SRC}/lib/self_heal/frontend_health.cpp
    ${HOST_SRC}/lib/updater/install.cpp
    ${HOST_SRC}/lib/updater/manifest.cpp
    ${HOST_SRC}/lib/updater/minisign.cpp
    ${HOST_SRC}/lib/updater/update_facility.cpp
    ${HOST_SRC}/lib/updater/updater.cpp
    ${HOST_SRC}/lib/updater/url_policy.cpp
    ${HOST_SRC}/lib/updater/version.cpp
  INCLUDES ${HOST_SRC}
  LIBS sodium)

# The accelerator texts of set_global_shortcut.
velmora_fuzz_target(accelerator
  SOURCES targets/accelerator.cpp
    ${HOST_SRC}/lib/shortcut/accelerator.cpp
  INCLUDES ${HOST_SRC})

# Sign-in callbacks: loopback request URLs taken raw, deep links decoded as
# form data.
velmora_fuzz_target(extract_param
  SOURCES targets/extract_param.cpp
    ${HOST_SRC}/lib/auth_deeplink/callback.cpp
  INCLUDES ${HOST_SRC})
velmora_fuzz_target(deep_link_query
  SOURCES targets/deep_link_query.cpp
    ${HOST_SRC}/lib/auth_deeplink/callback.cpp
  INCLUDES ${HOST_SRC})

# Updates: the manifest fetched from the update endpoint, and the minisign
# key (a build setting) and signatures (from the manifest) that guard it.
velmora_fuzz_target(update_manifest
  SOURCES targets/update_manifest.cpp
    ${HOST_SRC}/lib/updater/manifest.cpp
    ${HOST_SRC}/lib/updater/minisign.cpp
    ${HOST_SRC}/lib/updater/version.cpp
  INCLUDES ${HOST_SRC}
  LIBS sodium)
velmora_fuzz_target(minisign_parsers
  SOURCES targets/minisign_parsers.cpp
    ${HOST_SRC}/lib/updater/minisign.cpp
  INCLUDES ${HOST_SRC}
  LIBS sodium)
