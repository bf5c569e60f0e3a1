# Decoder plug-ins: the loader and the records shared with plug-in authors (include/zeplo/).
zeplo_library(zeplo_plugins
  SOURCES PluginLoader.cpp
  LIBS zeplo_platform_dynlib zeplo_platform_files zeplo_platform_system)
target_include_directories(zeplo_plugins PUBLIC ${CMAKE_SOURCE_DIR}/include)

# The engine holds its plug-ins, so everything that sees the engine sees the contract's header.
target_link_libraries(zeplo_engine_pipeline PUBLIC zeplo_plugins)

# The engine's module for plug-in files; the engine's module table names it.
zeplo_library(zeplo_pluginsource
  SOURCES DecoderPlugin.cpp
  LIBS zeplo_plugins zeplo_engine_pipeline)
target_link_libraries(zeplo_engine PUBLIC zeplo_pluginsource)
