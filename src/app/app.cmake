zeplo_library(zeplo_app_core
  SOURCES AppState.cpp Metrics.cpp CommandLine.cpp FileListWorker.cpp
  LIBS zeplo_platform_sdlwindow zeplo_platform_thread)
