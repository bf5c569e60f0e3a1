zeplo_test(zeplo_gfx_text_tests THREADED
  SOURCES TextRenderingTest.cpp
  LIBS zeplo_gfx_text)
