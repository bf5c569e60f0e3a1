zeplo_library(zeplo_ui_state
  SOURCES UiState.cpp
  LIBS zeplo_gfx)
