zeplo_test(zeplo_gfx_text_tests
  SOURCES TextRenderingTest.cpp
  LIBS zeplo_gfx_text)
