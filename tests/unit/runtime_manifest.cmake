add_library(quill_manifest_test_signing STATIC ${CMAKE_SOURCE_DIR}/tests/support/manifest_signing.cpp)
target_link_libraries(quill_manifest_test_signing PUBLIC quill_runtime_manifest_core quill_test_support
                      PRIVATE PkgConfig::SODIUM)

quill_unit_test(runtime_manifest_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/runtime_manifest_verification_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime_manifest_reply_test.cpp
  LIBS quill_runtime_manifest_core quill_manifest_test_signing
  LABELS runtime_manifest)

# The loader and the HTTPS client against a real HTTPS server on loopback, started by the tests.
if(QUILL_TEST_BUILD)
  add_executable(manifest_loader_tests
    ${CMAKE_CURRENT_LIST_DIR}/net_https_client_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime_manifest_loader_test.cpp)
  target_link_libraries(manifest_loader_tests PRIVATE
    quill_runtime_manifest quill_manifest_test_signing quill_test_support quill_net quill_platform
    quill_policy GTest::gtest GTest::gtest_main)
  gtest_discover_tests(manifest_loader_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS "manifest")
endif()
