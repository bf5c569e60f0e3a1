find_package(SDL2 REQUIRED CONFIG)
pkg_check_modules(ZEPLO_SDLWINDOW_X11 REQUIRED IMPORTED_TARGET x11)
zeplo_library(zeplo_platform_sdlwindow
  SOURCES SdlWindow.cpp X11EventWait.cpp
  LIBS zeplo_platform_window zeplo_platform_dynlib SDL2::SDL2 PkgConfig::ZEPLO_SDLWINDOW_X11)
