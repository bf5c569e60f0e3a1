zeplo_test(zeplo_gfx_surface_tests
  SOURCES PixelTest.cpp SurfaceBlitTest.cpp SurfaceScaleTest.cpp DisplayDrawTest.cpp
  LIBS zeplo_gfx)
