# The FLAC decoder plug-in, built as build/zeplo-flac.so beside the program, which loads it.
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)

add_library(zeplo-flac MODULE FlacPlugin.cpp)
target_include_directories(zeplo-flac PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zeplo-flac PRIVATE PkgConfig::FLAC zeplo_id3tags zeplo_platform_files)
set_target_properties(zeplo-flac PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                      LINK_OPTIONS "-Wl,--exclude-libs,ALL")
