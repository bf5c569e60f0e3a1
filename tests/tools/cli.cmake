pkg_check_modules(MAD REQUIRED IMPORTED_TARGET GLOBAL mad)

zeplo_test(zeplo_cli_test THREADED
  SOURCES CliTest.cpp ../engine/LibmadReference.cpp
  LIBS PkgConfig::MAD)
# The tests run the program itself.
add_dependencies(zeplo_cli_test zeplo-cli)

zeplo_test(zeplo_cli_progress_test
  SOURCES ProgressLineTest.cpp
  LIBS zeplo_cli_commands)
target_include_directories(zeplo_cli_progress_test PRIVATE ${CMAKE_SOURCE_DIR}/tools)
