# The plug-in's source is built into the target, which calls its descriptor directly.
pkg_check_modules(FUZZ_FLAC REQUIRED IMPORTED_TARGET flac)

zeplo_fuzzer(flac_tags_fuzzer
  SOURCES flac_tags_fuzzer.cpp ${CMAKE_SOURCE_DIR}/tools/plugins/flac/FlacPlugin.cpp
  LIBS PkgConfig::FUZZ_FLAC zeplo_id3tags zeplo_platform_files)
target_include_directories(flac_tags_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/include)
