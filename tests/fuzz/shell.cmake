quill_fuzz_target(page_call_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_call_fuzz.cpp
  LIBS quill_page_call
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/page_call)
