zeplo_test(zeplo_process_tests THREADED SOURCES ZeploProcessTest.cpp)
add_dependencies(zeplo_process_tests zeplo zeplo-post zeplo_skin)
