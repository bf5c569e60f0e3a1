# An install into a temporary prefix, the installed programs run from it, and the uninstall.
add_test(NAME install_prefix COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-install.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(install_prefix PROPERTIES LABELS threaded TIMEOUT 240)
