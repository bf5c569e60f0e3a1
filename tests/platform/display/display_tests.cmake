find_package(SDL2 REQUIRED CONFIG)
zeplo_test(platform_display_test
  SOURCES FbdevDisplayTest.cpp SdlDisplayTest.cpp
  LIBS zeplo_gfx SDL2::SDL2)
