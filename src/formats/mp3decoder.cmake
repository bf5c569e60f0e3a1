pkg_check_modules(MAD REQUIRED IMPORTED_TARGET GLOBAL mad)

zeplo_library(zeplo_mp3decoder
  SOURCES Mp3Decoder.cpp
  LIBS PkgConfig::MAD)
