# The desktop's media controls driving the player: commands onto the play queue, the state published back.
zeplo_library(zeplo_ui_mpris
  SOURCES MprisRemote.cpp
  LIBS zeplo_platform_mpris zeplo_library_playqueue zeplo_library_scan zeplo_ui_screens zeplo_app_core
       zeplo_app_settings zeplo_app_debuglog zeplo_engine zeplo_platform_files)
