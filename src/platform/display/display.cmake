find_package(SDL2 REQUIRED CONFIG)
zeplo_library(zeplo_platform_display
  SOURCES FrameLayout.cpp FbdevDisplay.cpp SdlDisplay.cpp
  LIBS SDL2::SDL2)
