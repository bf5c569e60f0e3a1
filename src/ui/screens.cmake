zeplo_library(zeplo_ui_screens
  SOURCES NullScreens.cpp
  LIBS zeplo_ui_skin zeplo_ui_state zeplo_library_clock)
