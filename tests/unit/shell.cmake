quill_unit_test(shell_tests
  SOURCES shell_grants_test.cpp shell_assets_test.cpp
  LIBS quill_main PkgConfig::SODIUM
  LABELS shell)
