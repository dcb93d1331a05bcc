quill_unit_test(platform_test
  SOURCES platform_atomic_file_test.cpp platform_app_paths_test.cpp
  LIBS quill_platform
  LABELS platform)

# The atomic write's system calls, watched with strace: create new, write, fsync, rename, fsync of
# the directory, in that order.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_executable(atomic_write_probe platform_atomic_write_probe.cpp)
target_link_libraries(atomic_write_probe PRIVATE quill_platform)
add_test(NAME platform_atomic_write_syscalls
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/platform_atomic_write_syscalls.py
                 $<TARGET_FILE:atomic_write_probe>)
set_tests_properties(platform_atomic_write_syscalls PROPERTIES LABELS "unit;platform" TIMEOUT 120)
