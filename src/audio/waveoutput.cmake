zeplo_library(zeplo_waveoutput
  SOURCES WaveOutput.cpp WaveOutputFeed.cpp
  LIBS zeplo_platform_audio zeplo_platform_thread)
