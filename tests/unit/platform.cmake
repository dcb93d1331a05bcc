quill_unit_test(platform_test
  SOURCES platform_atomic_file_test.cpp platform_app_paths_test.cpp
  LIBS quill_platform
  LABELS platform)
