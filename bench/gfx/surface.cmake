find_package(SDL2 REQUIRED CONFIG)
zeplo_benchmark(zeplo_gfx_surface_bench
  SOURCES SurfaceBench.cpp
  LIBS zeplo_gfx SDL2::SDL2)
