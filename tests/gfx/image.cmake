zeplo_test(zeplo_gfx_image_tests
  SOURCES ImageLoaderTest.cpp
  LIBS zeplo_gfx_image)
