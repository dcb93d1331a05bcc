# The test build trusts a certificate and keys that are made here, once per build tree, and never
# committed. Tests read the private halves from ${QUILL_TEST_STACK_DIR}.
set(QUILL_TEST_STACK_DIR ${CMAKE_BINARY_DIR}/test-stack)
set(QUILL_TEST_INSTALL_HELPER_BINARY ${CMAKE_BINARY_DIR}/src/updater/install-update)
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/stack/make_keys.sh ${QUILL_TEST_STACK_DIR}
          ${QUILL_TEST_INSTALL_HELPER_BINARY}
  RESULT_VARIABLE keys_result)
if(NOT keys_result EQUAL 0)
  message(FATAL_ERROR "could not make the test stack's keys")
endif()

file(STRINGS ${QUILL_TEST_STACK_DIR}/hosts.env host_lines)
foreach(line IN LISTS host_lines)
  if(line MATCHES "^([A-Z_]+)=(.*)$")
    set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()

set(QUILL_MARKET_HOST ${MARKET_HOST} CACHE STRING "" FORCE)
set(QUILL_CDN_HOST ${CDN_HOST} CACHE STRING "" FORCE)
set(QUILL_CHAIN_RPC_URL "https://${CHAIN_HOST}/" CACHE STRING "" FORCE)
set(QUILL_WEB_API_HOST ${API_HOST} CACHE STRING "" FORCE)
set(QUILL_IMAGE_CDN_HOST ${IMAGE_HOST} CACHE STRING "" FORCE)
set(QUILL_SOCIAL_IMAGE_HOST ${SOCIAL_HOST} CACHE STRING "" FORCE)
file(READ ${QUILL_TEST_STACK_DIR}/manifest.pub.b64 manifest_pub)
string(STRIP "${manifest_pub}" manifest_pub)
set(QUILL_MANIFEST_PUBLIC_KEY ${manifest_pub} CACHE STRING "" FORCE)
file(READ ${QUILL_TEST_STACK_DIR}/update.pub.b64 update_pub)
string(STRIP "${update_pub}" update_pub)
set(QUILL_UPDATE_PUBLIC_KEY ${update_pub} CACHE STRING "" FORCE)
set(QUILL_TEST_CA_FILE ${QUILL_TEST_STACK_DIR}/tls.crt CACHE FILEPATH "" FORCE)
# The program runs the helper through the stack's stand-in for the password prompt, and the helper
# installs into the stack's dpkg root (see make_keys.sh), not into the machine.
set(QUILL_INSTALL_HELPER "${QUILL_TEST_STACK_DIR}/install-update.sh" CACHE STRING "" FORCE)
set(QUILL_INSTALL_COMMAND "${QUILL_TEST_STACK_DIR}/install-package.sh;{}" CACHE STRING "" FORCE)
