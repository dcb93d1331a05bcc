quill_unit_test(shell_tests
  SOURCES shell_grants_test.cpp shell_assets_test.cpp shell_main_thread_test.cpp
          shell_modal_keys_test.cpp
  LIBS quill_main quill_assets PkgConfig::SODIUM
  LABELS shell)

# Needs a display: runs under Xvfb.
add_executable(local_scheme_test shell_local_scheme_test.cpp)
target_link_libraries(local_scheme_test PRIVATE quill_main quill_assets GTest::gtest GTest::gtest_main)
add_test(NAME local_scheme COMMAND xvfb-run -a $<TARGET_FILE:local_scheme_test>)
set_tests_properties(local_scheme PROPERTIES LABELS "shell;display")

quill_unit_test(page_call_tests
  SOURCES shell_page_call_test.cpp
  LIBS quill_page_call
  LABELS shell)

# Needs a display: runs under Xvfb.
add_executable(paint_watch_test shell_paint_watch_test.cpp)
target_link_libraries(paint_watch_test PRIVATE quill_shell GTest::gtest GTest::gtest_main)
add_test(NAME paint_watch COMMAND xvfb-run -a $<TARGET_FILE:paint_watch_test>)
set_tests_properties(paint_watch PROPERTIES LABELS "shell;display")

# Needs a display: runs under Xvfb.
add_executable(kept_off_popovers_test shell_kept_off_popovers_test.cpp)
target_link_libraries(kept_off_popovers_test PRIVATE quill_shell GTest::gtest GTest::gtest_main)
add_test(NAME kept_off_popovers COMMAND xvfb-run -a $<TARGET_FILE:kept_off_popovers_test>)
set_tests_properties(kept_off_popovers PROPERTIES LABELS "shell;display")
