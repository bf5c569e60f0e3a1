zeplo_library(zeplo_platform_net
  SOURCES PosixTcpSocket.cpp
  LIBS zeplo_platform_thread)
