find_package(SDL2 REQUIRED CONFIG)
zeplo_library(zeplo_platform_sdlwindow
  SOURCES SdlWindow.cpp
  LIBS zeplo_platform_window zeplo_platform_dynlib SDL2::SDL2)
