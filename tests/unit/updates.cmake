quill_unit_test(updates_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/updates_status_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updates_banner_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updates_progress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updates_address_test.cpp
  LIBS quill_updates
  LABELS updates)

if(QUILL_TEST_BUILD)
  # Needs the HTTPS test server on the CDN test host's port 443, in a network namespace of its own.
  add_executable(updates_server_test ${CMAKE_CURRENT_LIST_DIR}/updates_server_test.cpp)
  target_link_libraries(updates_server_test PRIVATE quill_updates quill_test_support GTest::gtest
                        GTest::gtest_main)
  add_dependencies(updates_server_test quill_install_helper)
  target_compile_definitions(updates_server_test PRIVATE
    QUILL_TEST_STACK_DIR="${QUILL_TEST_STACK_DIR}"
    QUILL_INSTALL_HELPER_BINARY="$<TARGET_FILE:quill_install_helper>")
  add_test(NAME updates_server_test
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/run_isolated.sh $<TARGET_FILE:updates_server_test>)
  set_tests_properties(updates_server_test PROPERTIES LABELS "updates;https")
endif()
