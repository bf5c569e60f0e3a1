zeplo_library(zeplo_ui_screens
  SOURCES RenderScreen.cpp ScreenDrawing.cpp ListScreen.cpp StatusLine.cpp NowPlayingLayer.cpp SlideScreens.cpp
          FlipPictures.cpp Navigation.cpp ScreenCapture.cpp
  LIBS zeplo_ui_skin zeplo_ui_state zeplo_library_clock zeplo_library_playqueue zeplo_device_statusvalues zeplo_gfx_image
       zeplo_platform_thread)
