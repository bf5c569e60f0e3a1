zeplo_library(zeplo_platform_codepage
  SOURCES Windows1252.cpp)
