zeplo_library(zeplo_library_playqueue
  SOURCES PlayOrder.cpp AlbumTrackList.cpp NowPlayingTexts.cpp LibraryPlayQueue.cpp
  LIBS zeplo_library_scan zeplo_library_tracktexts zeplo_library_cover zeplo_ui_skin zeplo_engine zeplo_app_core
       zeplo_app_settings zeplo_app_debuglog zeplo_platform_thread)
