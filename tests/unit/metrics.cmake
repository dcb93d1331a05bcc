quill_unit_test(metrics_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/metrics_sample_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/metrics_desktop_metrics_test.cpp
  LIBS quill_metrics quill_json
  LABELS metrics)
