quill_unit_test(policy_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/policy_market_url_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/policy_hex_checks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/policy_caller_guards_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/policy_external_link_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/policy_inert_document_test.cpp
  LIBS quill_policy
  LABELS policy)

# The shell's market URL policy against the bridge's route test on generated URLs.
find_program(NODE node REQUIRED)
add_executable(policy_market_url_verdicts ${CMAKE_CURRENT_LIST_DIR}/policy_differential_verdicts.cpp)
target_link_libraries(policy_market_url_verdicts PRIVATE quill_policy)
add_test(NAME policy_market_url_differential
         COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/web/market_route_differential.test.js)
set_tests_properties(policy_market_url_differential PROPERTIES
  ENVIRONMENT "QUILL_MARKET_URL_VERDICTS=$<TARGET_FILE:policy_market_url_verdicts>;QUILL_MARKET_HOST=${QUILL_MARKET_HOST}"
  LABELS "web;policy")
