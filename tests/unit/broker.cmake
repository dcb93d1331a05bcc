quill_unit_test(broker_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/broker_message_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/broker_session_test.cpp
  LIBS quill_broker quill_platform
  LABELS broker)

# Requests on worker threads racing with the page's answers and cancellations: also run under
# ThreadSanitizer (the tsan preset).
quill_unit_test(broker_relay_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/broker_relay_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/broker_concurrency_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/broker_page_loss_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/broker_relay_interleavings_test.cpp
  LIBS quill_broker quill_platform
  LABELS broker tsan)

add_dependencies(quill_tsan_tests broker_relay_tests)
