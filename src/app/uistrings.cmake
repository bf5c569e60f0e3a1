zeplo_library(zeplo_app_uistrings
  SOURCES UiStrings.cpp
  LIBS zeplo_app_core zeplo_ui_skin zeplo_gfx_text zeplo_platform_files)
