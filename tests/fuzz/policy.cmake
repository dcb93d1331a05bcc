quill_fuzz_target(market_url_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/market_url_fuzz.cpp
  LIBS quill_policy)
