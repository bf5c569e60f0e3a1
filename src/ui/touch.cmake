zeplo_library(zeplo_ui_touch
  SOURCES NullTouchInput.cpp)
