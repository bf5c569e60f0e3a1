pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

zeplo_library(zeplo_platform_audio
  SOURCES AudioBackends.cpp SdlAudioDevice.cpp FileAudioDevice.cpp WaveFileSink.cpp
  LIBS PkgConfig::SDL2 Threads::Threads)
