quill_unit_test(updater_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/updater_semver_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater_feed_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater_minisign_test.cpp
  LIBS quill_updater
  LABELS updates)
