pkg_check_modules(MAD REQUIRED IMPORTED_TARGET GLOBAL mad)

zeplo_test(zeplo_engine_test THREADED
  SOURCES PlayerEngineTest.cpp LibmadReference.cpp
  LIBS zeplo_engine zeplo_platform_files PkgConfig::MAD)
