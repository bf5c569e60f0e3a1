zeplo_library(zeplo_gfx
  SOURCES Surface.cpp SurfaceBlit.cpp BlitClip.cpp PixelRows.cpp SurfaceScale.cpp DisplayOrientation.cpp
          Display.cpp DisplayDraw.cpp DisplayEnvironment.cpp
  LIBS zeplo_platform_display zeplo_platform_files zeplo_platform_options zeplo_platform_system zeplo_library_nocase
       zeplo_platform_thread)
