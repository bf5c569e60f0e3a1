zeplo_library(zeplo_gfx
  SOURCES Surface.cpp SurfaceBlit.cpp BlitClip.cpp SurfaceScale.cpp DisplayOrientation.cpp
          Display.cpp DisplayDraw.cpp DisplayEnvironment.cpp
  LIBS zeplo_platform_display zeplo_platform_options zeplo_platform_system)
# The per-pixel loops are written to vectorise; -O3 lets GCC do so on every build type.
set_source_files_properties(SurfaceBlit.cpp DisplayDraw.cpp PROPERTIES COMPILE_OPTIONS "-O3")
