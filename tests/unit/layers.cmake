# Every #include under src/ and every import of the wallet page against the folder tables of
# docs/ARCHITECTURE.md.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME include_layers
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/layers/check_includes.py
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(include_layers PROPERTIES LABELS "unit;layers")

# Every program the tests, benchmarks and scripts start is installed by scripts/install-deps.sh.
add_test(NAME program_packages
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/layers/check_programs.py
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(program_packages PROPERTIES LABELS "unit;layers")
