# Decoder plug-ins: the loader and the records shared with plug-in authors (include/zeplo/).
zeplo_library(zeplo_plugins
  SOURCES PluginLoader.cpp
  LIBS zeplo_platform_dynlib zeplo_platform_files)
target_include_directories(zeplo_plugins PUBLIC ${CMAKE_SOURCE_DIR}/include)
