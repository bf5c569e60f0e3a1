# Baseline program of the engine decode benchmark (bench/engine/engine-decode-bench.sh).
pkg_check_modules(BENCH_MAD REQUIRED IMPORTED_TARGET mad)

add_executable(mad-decode-loop MadDecodeLoop.cpp)
target_link_libraries(mad-decode-loop PRIVATE PkgConfig::BENCH_MAD)
set_target_properties(mad-decode-loop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
