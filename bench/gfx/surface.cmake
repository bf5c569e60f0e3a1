zeplo_benchmark(zeplo_gfx_surface_bench
  SOURCES SurfaceBench.cpp
  LIBS zeplo_gfx zeplo_platform_sdlwindow)
