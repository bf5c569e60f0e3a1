pkg_check_modules(MAD REQUIRED IMPORTED_TARGET GLOBAL mad)

zeplo_test(zeplo_cli_test
  SOURCES CliTest.cpp ../engine/LibmadReference.cpp
  LIBS PkgConfig::MAD)
# The tests run the program itself.
add_dependencies(zeplo_cli_test zeplo-cli)
