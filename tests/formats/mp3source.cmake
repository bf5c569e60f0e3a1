pkg_check_modules(MAD REQUIRED IMPORTED_TARGET GLOBAL mad)

zeplo_test(zeplo_mp3source_test THREADED
  SOURCES Mp3SourceTest.cpp ../engine/LibmadReference.cpp
  LIBS zeplo_engine zeplo_platform_files PkgConfig::MAD)
