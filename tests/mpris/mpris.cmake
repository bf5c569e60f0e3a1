zeplo_test(zeplo_mpris_values_tests SOURCES MprisValuesTest.cpp LIBS zeplo_platform_mpris_values)
# The real player and playerctl on a private session bus under Xvfb.
zeplo_test(zeplo_mpris_player_tests THREADED SOURCES MprisPlayerctlTest.cpp LIBS zeplo_test_dbus zeplo_test_loopback)
add_dependencies(zeplo_mpris_player_tests zeplo zeplo-post)
