# Deployment values compiled into the program. The test preset points them at the local test
# stack (see TestStack.cmake); nothing here is read at run time.

option(QUILL_TEST_BUILD "Build against the local test stack (adds test-only hooks)" OFF)

set(QUILL_MARKET_HOST "quillmarket.com" CACHE STRING "Host of the market origin (https, no port)")
set(QUILL_CDN_HOST "cdn.quillmarket.com" CACHE STRING "Host of the CDN (update feed, runtime manifest)")
set(QUILL_CHAIN_RPC_URL "https://rpc.quillmarket.com/chain/4663" CACHE STRING "Chain JSON-RPC endpoint (https)")
set(QUILL_WEB_API_HOST "api.quillmarket.com" CACHE STRING "Host of the market's web API (https)")
set(QUILL_IMAGE_CDN_HOST "images.quillmarket.com" CACHE STRING "Host of the image CDN (https)")
set(QUILL_SOCIAL_IMAGE_HOST "pbs.twimg.com" CACHE STRING "Host of the social-media images (https)")
set(QUILL_MANIFEST_PUBLIC_KEY "7RM36CNEpup/ZNOqFCbdZbAo+GZ2Rub4Kj3E616LeJk="
    CACHE STRING "Ed25519 public key of the runtime manifest signer (base64, 32 bytes)")
# The release key file as minisign writes it; a unit test holds its comment to the key's own id.
set(QUILL_RELEASE_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDAyMEFCMzk5MzdFNzVBMwpSV1NqZFg2VE9hc2dBSzQ1RnFBZXRFL2w3M1VJV2pWVC8yYThXNzFXdGpVWjREK0lDcjR0ODl4cwo=")
set(QUILL_UPDATE_PUBLIC_KEY ${QUILL_RELEASE_UPDATE_PUBLIC_KEY}
    CACHE STRING "Update feed minisign public key (base64 of the two-line key file)")
set(QUILL_TEST_CA_FILE "" CACHE FILEPATH "Test builds only: TLS certificate of the test stack, trusted by the program")

# Update timings; test builds may shorten them.
set(QUILL_UPDATE_FIRST_CHECK_SECONDS 30 CACHE STRING "Delay before the first update check")
set(QUILL_UPDATE_INTERVAL_SECONDS 21600 CACHE STRING "Delay between update checks")
set(QUILL_INSTALL_IDLE_LIMIT_SECONDS 180 CACHE STRING "How long the installer waits for the wallet to go idle")
# The package installs under this prefix; its install helper, the privileged step of an update,
# goes to libexec. The program runs the helper through pkexec, and the helper runs the install
# command on its own checked copy of the package ({} stands for its path). Test builds run a
# stand-in for the password prompt and install into a dpkg root of the test stack instead.
set(QUILL_PACKAGE_PREFIX /usr)
set(QUILL_INSTALL_HELPER_DIR libexec/quillmarket)
set(QUILL_RELEASE_INSTALL_HELPER ${QUILL_PACKAGE_PREFIX}/${QUILL_INSTALL_HELPER_DIR}/install-update)
set(QUILL_INSTALL_HELPER ${QUILL_RELEASE_INSTALL_HELPER} CACHE STRING "Install helper the program runs")
set(QUILL_INSTALL_COMMAND "/usr/bin/dpkg;-i;{}" CACHE STRING "Install helper's package install command, ;-separated, {} is the package")

if(NOT QUILL_TEST_BUILD)
  foreach(var QUILL_UPDATE_FIRST_CHECK_SECONDS QUILL_UPDATE_INTERVAL_SECONDS QUILL_INSTALL_IDLE_LIMIT_SECONDS)
    unset(${var} CACHE)
  endforeach()
  set(QUILL_UPDATE_FIRST_CHECK_SECONDS 30)
  set(QUILL_UPDATE_INTERVAL_SECONDS 21600)
  set(QUILL_INSTALL_IDLE_LIMIT_SECONDS 180)
  set(QUILL_TEST_CA_FILE "")
endif()

if(QUILL_TEST_BUILD)
  include(${CMAKE_CURRENT_LIST_DIR}/TestStack.cmake)
endif()

set(QUILL_TEST_CA_PEM "")
if(QUILL_TEST_BUILD AND QUILL_TEST_CA_FILE)
  file(READ "${QUILL_TEST_CA_FILE}" QUILL_TEST_CA_PEM)
endif()

# The install command as a C++ initializer list of strings.
set(QUILL_INSTALL_COMMAND_INIT "")
foreach(arg IN LISTS QUILL_INSTALL_COMMAND)
  string(APPEND QUILL_INSTALL_COMMAND_INIT "\"${arg}\", ")
endforeach()

if(QUILL_TEST_BUILD)
  set(QUILL_TEST_BUILD_VALUE true)
else()
  set(QUILL_TEST_BUILD_VALUE false)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment_config.h.in
               ${CMAKE_BINARY_DIR}/generated/deployment_config.h @ONLY)
