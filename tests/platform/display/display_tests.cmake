find_package(SDL2 REQUIRED CONFIG)
zeplo_test(zeplo_platform_display_tests
  SOURCES FbdevDisplayTest.cpp SdlDisplayTest.cpp
  LIBS zeplo_gfx SDL2::SDL2)
