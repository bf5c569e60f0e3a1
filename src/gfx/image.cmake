zeplo_library(zeplo_gfx_image
  SOURCES ImageLoader.cpp
  LIBS zeplo_gfx zeplo_platform_image)
