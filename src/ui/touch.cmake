# The gesture rules, apart from the binding that hands them the screens and the play queue, so
# their tests drive them with a recorder.
zeplo_library(zeplo_ui_touch_gestures
  SOURCES TouchGestures.cpp KineticScroll.cpp
  LIBS zeplo_ui_state zeplo_ui_skin zeplo_library_playqueue zeplo_library_scan zeplo_app_core zeplo_app_settings
       zeplo_app_debuglog)
zeplo_library(zeplo_ui_touch
  SOURCES TouchBinding.cpp
  LIBS zeplo_ui_touch_gestures zeplo_ui_screens zeplo_ui zeplo_platform_thread)
