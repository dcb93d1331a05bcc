quill_fuzz_target(manifest_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/manifest_fuzz.cpp
  LIBS quill_runtime_manifest_core PkgConfig::SODIUM
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/manifest)
