quill_unit_test(broker_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/broker_message_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/broker_session_test.cpp
  LIBS quill_broker_core)

# Requests on worker threads racing with the page's answers and cancellations: also run under
# ThreadSanitizer (the tsan preset).
quill_unit_test(broker_relay_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/broker_relay_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/broker_concurrency_test.cpp
  LIBS quill_broker_core quill_platform)

# The discovered tests get their whole label lists once ctest has read them: quill_unit_test's
# LABELS reach them as "unit" alone.
set(broker_labels ${CMAKE_CURRENT_BINARY_DIR}/broker_labels.cmake)
file(WRITE ${broker_labels}
     "set_tests_properties(\${broker_tests_TESTS} PROPERTIES LABELS \"unit;broker\")\n"
     "set_tests_properties(\${broker_relay_tests_TESTS} PROPERTIES LABELS \"unit;broker;tsan\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${broker_labels})

if(NOT TARGET quill_tsan_tests)
  add_custom_target(quill_tsan_tests)
endif()
add_dependencies(quill_tsan_tests broker_relay_tests)
