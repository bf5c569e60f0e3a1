zeplo_library(zeplo_gfx_text
  SOURCES TextRendering.cpp
  LIBS zeplo_gfx zeplo_platform_text)
