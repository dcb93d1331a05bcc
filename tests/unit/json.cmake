quill_unit_test(json_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_strict_parse_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_depth_and_order_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_readers_test.cpp
  LIBS quill_json
  LABELS json)
