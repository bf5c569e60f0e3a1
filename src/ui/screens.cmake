zeplo_library(zeplo_ui_screens
  SOURCES NullScreens.cpp)
