# Servers and helpers the tests script on the loopback interface.
add_library(zeplo_test_loopback STATIC LoopbackServer.cpp)
target_include_directories(zeplo_test_loopback PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(zeplo_test_loopback PUBLIC Threads::Threads)
