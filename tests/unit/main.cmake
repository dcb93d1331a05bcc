quill_unit_test(command_frame_tests
  SOURCES main_command_args_test.cpp main_market_crashes_test.cpp main_single_instance_test.cpp
          main_update_gate_test.cpp
  LIBS quill_main quill_assets
  LABELS main)
