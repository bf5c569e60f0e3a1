# The RIFF/WAVE format module.
zeplo_library(zeplo_wavsource
  SOURCES WavSource.cpp
  LIBS zeplo_decodecontext zeplo_filereader zeplo_platform_acm)
# The engine's module table names this module.
target_link_libraries(zeplo_engine PUBLIC zeplo_wavsource)
