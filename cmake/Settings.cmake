# Build settings of the desktop program. They are fixed at build time: the
# program takes no options and reads no environment variables of its own.
set(VELMORA_PRODUCT_NAME "Velmora Time" CACHE STRING "Product display name")
set(VELMORA_APP_ID "com.velmora.time" CACHE STRING "Application identifier (also the keychain service name)")
set(VELMORA_SERVICE_BASE_URL "http://127.0.0.1:8787/api" CACHE STRING "Service base URL")
set(VELMORA_WEB_ORIGIN "http://127.0.0.1:8787" CACHE STRING "Web origin of the full web application")
set(VELMORA_DEV_WEB_ORIGIN "http://127.0.0.1:8787" CACHE STRING "Development web origin")
set(VELMORA_DEV_WEB_HOST "dev.velmora.localhost" CACHE STRING "Host name that marks a development build when it occurs in the Service base URL")
set(VELMORA_UPDATE_ENDPOINT "${VELMORA_WEB_ORIGIN}/downloads/updater.json" CACHE STRING "Update manifest URL")
set(VELMORA_UPDATE_PUBLIC_KEY "" CACHE STRING "minisign public key that verifies published updates")
set(VELMORA_WEB_DIST "${CMAKE_CURRENT_SOURCE_DIR}/web/dist" CACHE PATH "The built web client to embed")
