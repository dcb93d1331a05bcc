quill_unit_test(storage_test
  SOURCES storage_keys_test.cpp storage_recovery_files_test.cpp
  LIBS quill_storage
  LABELS storage)

# The credential route runs against gnome-keyring on a private session bus (also with its prompter
# on Xvfb), and once on a bus with no Secret Service at all.
set(storage_bus_runner ${CMAKE_SOURCE_DIR}/tests/support/run_with_keyring.sh)
add_executable(storage_keyring_test storage_keyring_test.cpp)
target_link_libraries(storage_keyring_test PRIVATE quill_storage quill_test_support PkgConfig::GIO GTest::gtest
                      GTest::gtest_main)
add_test(NAME storage_keyring
         COMMAND ${storage_bus_runner} keyring $<TARGET_FILE:storage_keyring_test>
                 --gtest_filter=CredentialStore.*)
add_test(NAME storage_no_secret_service
         COMMAND ${storage_bus_runner} no-service $<TARGET_FILE:storage_keyring_test>
                 --gtest_filter=NoSecretService.*)
add_test(NAME storage_keyring_prompt
         COMMAND ${storage_bus_runner} prompter $<TARGET_FILE:storage_keyring_test>
                 --gtest_filter=PromptedCredentialStore.*)
set_tests_properties(storage_keyring storage_no_secret_service storage_keyring_prompt
                     PROPERTIES LABELS "keyring;storage" TIMEOUT 120)

# Kills a writer of recovery records at random moments, many times over. Forks, sleeps and kills
# that wait for the writer's disk flush all stretch with the machine's load: the run takes about
# 20 s on a quiet machine and five minutes under heavy processor and disk load. The time-out only
# catches a hang.
add_executable(storage_crash_test storage_crash_test.cpp)
target_link_libraries(storage_crash_test PRIVATE quill_storage quill_test_support)
add_test(NAME storage_crash COMMAND storage_crash_test 2000)
set_tests_properties(storage_crash PROPERTIES LABELS "storage;crash" TIMEOUT 1800)
