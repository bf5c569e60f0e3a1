pkg_check_modules(MAD REQUIRED IMPORTED_TARGET GLOBAL mad)

zeplo_test(zeplo_mp3source_test THREADED
  SOURCES Mp3SourceTest.cpp ../engine/LibmadReference.cpp
  LIBS zeplo_engine zeplo_platform_files PkgConfig::MAD)

# Links the format modules without the engine: what they need of it is the decoding context.
zeplo_test(zeplo_decodecontext_test
  SOURCES DecodeContextTest.cpp ../engine/LibmadReference.cpp
  LIBS zeplo_mp3source zeplo_oggsource zeplo_wavsource zeplo_platform_files PkgConfig::MAD)
