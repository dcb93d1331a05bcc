# The coroutine helpers: also run under ThreadSanitizer (the tsan preset).
quill_unit_test(platform_async_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/platform_async_mutex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform_async_ready_notification_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform_async_run_blocking_test.cpp
  LIBS quill_platform_async
  LABELS platform tsan)

add_dependencies(quill_tsan_tests platform_async_tests)
