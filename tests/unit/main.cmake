quill_unit_test(command_frame_tests
  SOURCES main_command_args_test.cpp main_market_crashes_test.cpp main_single_instance_test.cpp
          main_update_gate_test.cpp
  LIBS quill_main quill_assets
  LABELS main)

# Needs a display: runs under Xvfb.
add_executable(view_layout_test main_view_layout_test.cpp)
# The asset table follows the shell, which reads it, on the link line.
target_link_libraries(view_layout_test PRIVATE quill_main quill_shell quill_assets GTest::gtest GTest::gtest_main)
add_test(NAME view_layout COMMAND xvfb-run -a $<TARGET_FILE:view_layout_test>)
set_tests_properties(view_layout PROPERTIES LABELS "main;display")

# Needs a display: runs under Xvfb.
add_executable(window_host_test main_window_host_test.cpp)
target_link_libraries(window_host_test PRIVATE quill_main quill_shell quill_assets GTest::gtest GTest::gtest_main)
add_test(NAME window_host COMMAND xvfb-run -a $<TARGET_FILE:window_host_test>)
set_tests_properties(window_host PROPERTIES LABELS "main;display")
