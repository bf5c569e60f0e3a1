# What the format modules see of the engine; the engine implements it.
zeplo_library(zeplo_decodecontext
  SOURCES DecodeContext.cpp
  LIBS zeplo_filereader)
