# The asset table follows the shell, which reads it, on the link line.
quill_unit_test(command_dispatch_tests
  SOURCES main_dispatch_test.cpp
  LIBS quill_main quill_shell quill_assets
  LABELS main)
