zeplo_benchmark(zeplo_gfx_textimage_bench
  SOURCES TextImageBench.cpp
  LIBS zeplo_gfx_text zeplo_gfx_image PkgConfig::ZEPLO_IMAGE_DEPS)
