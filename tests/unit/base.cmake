quill_unit_test(base_tests
  SOURCES base_try_test.cpp
  LIBS quill_base
  LABELS base)
