# The Ogg Vorbis file module over Tremor's file layer.
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)

zeplo_library(zeplo_oggsource
  SOURCES OggSource.cpp
  LIBS PkgConfig::TREMOR zeplo_id3tags zeplo_platform_files)
