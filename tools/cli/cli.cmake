# zeplo-cli: the engine's command-line front end.
zeplo_library(zeplo_cli_commands
  SOURCES CliOptions.cpp InfoCommand.cpp DecodeCommand.cpp PlayCommand.cpp ProgressLine.cpp RawTerminal.cpp
          PacedSink.cpp StreamCli.cpp
  LIBS zeplo_engine zeplo_platform_files zeplo_platform_window)

add_executable(zeplo-cli Main.cpp)
target_link_libraries(zeplo-cli PRIVATE zeplo_cli_commands)
target_include_directories(zeplo_cli_commands PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
