zeplo_test(gfx_surface_test
  SOURCES PixelTest.cpp SurfaceBlitTest.cpp SurfaceScaleTest.cpp DisplayDrawTest.cpp
  LIBS zeplo_gfx)
