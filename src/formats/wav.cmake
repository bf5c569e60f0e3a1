# The RIFF/WAVE format module.
zeplo_library(zeplo_wavsource
  SOURCES WavSource.cpp
  LIBS zeplo_filereader zeplo_platform_acm)
