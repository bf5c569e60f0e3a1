# The private bus and the dbusmock services that the D-Bus backends are tested against.
find_package(sdbus-c++ REQUIRED)
zeplo_library(zeplo_test_dbus SOURCES DbusTestBus.cpp LIBS SDBusCpp::sdbus-c++)
target_compile_definitions(zeplo_test_dbus PRIVATE ZEPLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(zeplo_test_dbus PRIVATE ${CMAKE_SOURCE_DIR}/tests)
