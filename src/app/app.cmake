zeplo_library(zeplo_app_core
  SOURCES AppState.cpp Metrics.cpp CommandLine.cpp FileListWorker.cpp
  LIBS zeplo_platform_sdlwindow zeplo_platform_thread zeplo_platform_files)

# The start-up, the entry and the window procedure call each other, as the window's creation and
# closing run inside the start-up and the shutdown.
zeplo_library(zeplo_app
  SOURCES Application.cpp Entry.cpp FileListPass.cpp
  LIBS zeplo_app_core zeplo_ui zeplo_app_settings zeplo_app_debuglog zeplo_engine zeplo_gfx zeplo_platform_ipc
       zeplo_platform_options zeplo_platform_system zeplo_platform_files zeplo_library_folders zeplo_library_scan)

add_executable(zeplo Main.cpp)
target_link_libraries(zeplo PRIVATE zeplo_app)
