zeplo_fuzzer(zeplo_gfx_image_fuzzer
  SOURCES ImageLoaderFuzzer.cpp
  LIBS zeplo_gfx_image)
