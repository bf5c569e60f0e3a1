zeplo_test(zeplo_platform_image_tests
  SOURCES ImageDecoderTest.cpp RowResamplerTest.cpp PngWriterTest.cpp
  LIBS zeplo_platform_image)
