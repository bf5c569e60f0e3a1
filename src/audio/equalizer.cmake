zeplo_library(zeplo_equalizer
  SOURCES EqualizerHolder.cpp
  LIBS zeplo_mp3decoder)
