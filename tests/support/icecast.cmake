# A private Icecast server with libshout's source client, for the stream tests.
add_library(zeplo_test_icecast STATIC IcecastServer.cpp)
target_include_directories(zeplo_test_icecast PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zeplo_test_icecast PUBLIC zeplo_test_loopback zeplo_test_dbus)
