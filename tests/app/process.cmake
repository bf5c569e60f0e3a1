zeplo_test(zeplo_process_tests SOURCES ZeploProcessTest.cpp)
add_dependencies(zeplo_process_tests zeplo zeplo-post zeplo_skin)
