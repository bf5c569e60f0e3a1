zeplo_library(zeplo_app_core
  SOURCES AppState.cpp Metrics.cpp CommandLine.cpp FileListWorker.cpp
  LIBS zeplo_platform_window zeplo_platform_thread zeplo_platform_files)

# The start-up and the entry: they drive the window procedure and hand it the parts it calls.
zeplo_library(zeplo_app
  SOURCES Application.cpp Entry.cpp
  LIBS zeplo_app_core zeplo_ui zeplo_ui_screens zeplo_ui_touch zeplo_library_playqueue
       zeplo_library_filelistpass zeplo_library_scan zeplo_device_power zeplo_device_telephony
       zeplo_device_phonestatus zeplo_device_lockscreen zeplo_app_settings zeplo_app_debuglog zeplo_engine zeplo_gfx zeplo_platform_ipc
       zeplo_platform_options zeplo_platform_system zeplo_platform_files zeplo_library_folders
       zeplo_platform_sdlwindow zeplo_platform_evdevwindow zeplo_ui_skin zeplo_app_uistrings)

add_executable(zeplo Main.cpp)
target_link_libraries(zeplo PRIVATE zeplo_app)
