add_library(quill_manifest_test_signing STATIC ${CMAKE_SOURCE_DIR}/tests/manifest/signing.cpp)
target_link_libraries(quill_manifest_test_signing PUBLIC quill_runtime_manifest_core PRIVATE PkgConfig::SODIUM)

quill_unit_test(runtime_manifest_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/runtime_manifest_verification_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime_manifest_reply_test.cpp
  LIBS quill_runtime_manifest_core quill_manifest_test_signing
  LABELS runtime_manifest)

# The loader and the HTTPS client against a real HTTPS server on loopback, started by the tests.
if(QUILL_TEST_BUILD)
  add_executable(manifest_loader_tests
    ${CMAKE_SOURCE_DIR}/tests/manifest/https_test_server.cpp
    ${CMAKE_SOURCE_DIR}/tests/manifest/https_client_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/manifest/loader_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/manifest/async_mutex_test.cpp)
  target_link_libraries(manifest_loader_tests PRIVATE
    quill_runtime_manifest quill_manifest_test_signing quill_net quill_platform quill_policy
    GTest::gtest GTest::gtest_main)
  target_compile_definitions(manifest_loader_tests PRIVATE
    QUILL_TEST_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/manifest/https_server.py"
    QUILL_TEST_TLS_CERT="${QUILL_TEST_STACK_DIR}/tls.crt"
    QUILL_TEST_TLS_KEY="${QUILL_TEST_STACK_DIR}/tls.key")
  gtest_discover_tests(manifest_loader_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS "manifest")
endif()
