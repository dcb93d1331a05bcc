quill_unit_test(updater_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/updater_semver_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater_feed_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater_minisign_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater_package_version_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater_key_comment_test.cpp
  LIBS quill_updater PkgConfig::SODIUM
  LABELS updates)
target_compile_definitions(updater_unit PRIVATE
  QUILL_RELEASE_UPDATE_PUBLIC_KEY="${QUILL_RELEASE_UPDATE_PUBLIC_KEY}")

if(QUILL_TEST_BUILD)
  # Runs the install helper itself on packages made by dpkg-deb and signed with the stack's key;
  # it installs into scratch dpkg roots.
  quill_unit_test(updater_install_helper_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_install_helper_test.cpp
    LIBS nlohmann_json::nlohmann_json
    LABELS updates)
  add_dependencies(updater_install_helper_test quill_install_helper)
  target_compile_definitions(updater_install_helper_test PRIVATE
    QUILL_TEST_STACK_DIR="${QUILL_TEST_STACK_DIR}"
    QUILL_INSTALL_HELPER_BINARY="$<TARGET_FILE:quill_install_helper>")
endif()
