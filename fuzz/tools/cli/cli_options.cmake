zeplo_fuzzer(cli_options_fuzzer SOURCES cli_options_fuzzer.cpp LIBS zeplo_cli_commands)
target_include_directories(cli_options_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/tools/cli ${CMAKE_SOURCE_DIR}/fuzz)
