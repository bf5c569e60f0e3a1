# The services the format modules call; a library of its own so the modules can link it without the
# engine's module table.
zeplo_library(zeplo_engine_pipeline
  SOURCES Pipeline.cpp EffectChain.cpp StreamServices.cpp
  LIBS zeplo_decodecontext zeplo_streamplayer zeplo_waveoutput zeplo_effects zeplo_equalizer zeplo_mp3decoder zeplo_filereader zeplo_platform_window zeplo_platform_thread)

zeplo_library(zeplo_engine
  SOURCES PlayerEngine.cpp DecoderThread.cpp EngineSettings.cpp EngineApi.cpp FormatModules.cpp EngineStream.cpp
  LIBS zeplo_engine_pipeline zeplo_mp3source zeplo_id3tags)
