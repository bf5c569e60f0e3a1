# Baseline program of the Ogg Vorbis decode benchmark (bench/formats/ogg-decode-bench.sh).
pkg_check_modules(BENCH_TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)

add_executable(tremor-decode-loop TremorDecodeLoop.cpp)
target_link_libraries(tremor-decode-loop PRIVATE PkgConfig::BENCH_TREMOR)
set_target_properties(tremor-decode-loop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
