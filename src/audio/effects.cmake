zeplo_library(zeplo_effects
  SOURCES Echo.cpp StereoWidening.cpp BassBoost.cpp Flanger.cpp Preamp.cpp
  LIBS zeplo_waveoutput zeplo_platform_thread)
