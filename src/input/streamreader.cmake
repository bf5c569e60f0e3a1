zeplo_library(zeplo_streamreader
  SOURCES StreamReader.cpp StreamReaderReceive.cpp StreamReaderRequest.cpp StreamReaderResponse.cpp
          StreamReaderMetadata.cpp
  LIBS zeplo_platform_net zeplo_platform_thread zeplo_platform_window zeplo_platform_codepage)
