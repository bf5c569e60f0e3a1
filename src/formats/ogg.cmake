# The Ogg Vorbis file module over Tremor's file layer.
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)

zeplo_library(zeplo_oggsource
  SOURCES OggSource.cpp
  LIBS zeplo_decodecontext PkgConfig::TREMOR zeplo_id3tags zeplo_platform_files)
# The engine's module table names this module.
target_link_libraries(zeplo_engine PUBLIC zeplo_oggsource)
