zeplo_test(zeplo_ui_window_tests SOURCES WindowProcTest.cpp LIBS zeplo_ui)
