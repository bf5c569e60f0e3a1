zeplo_library(zeplo_library_tracktexts
  SOURCES TrackTexts.cpp
  LIBS zeplo_engine zeplo_app_settings zeplo_app_debuglog)
