# The skin, the screen layout, the interface texts and the cover read each other's records (the
# layout places the labels and the cover; the labels wrap in the toolbar button; the cover falls
# back to the skin's picture), so these static libraries name each other.
zeplo_library(zeplo_ui_skin
  SOURCES Skin.cpp ScreenLayout.cpp
  LIBS zeplo_app_core zeplo_app_settings zeplo_app_debuglog zeplo_app_uistrings zeplo_library_cover
       zeplo_gfx_image zeplo_gfx_text zeplo_platform_files)
