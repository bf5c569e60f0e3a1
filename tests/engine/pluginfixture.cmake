# Variants of the test plug-in, built into build/tests/plugins/ (never beside the program, where the
# engine would load them).
function(zeplo_test_plugin name)
  add_library(${name} MODULE PluginFixture.c)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include)
  target_compile_definitions(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" C_VISIBILITY_PRESET default
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/plugins)
  list(APPEND ZEPLO_TEST_PLUGINS ${name})
  set(ZEPLO_TEST_PLUGINS ${ZEPLO_TEST_PLUGINS} PARENT_SCOPE)
endfunction()

set(ZEPLO_TEST_PLUGINS)
zeplo_test_plugin(tone_files TEST_CAPS=0x19)
zeplo_test_plugin(tone_equalizer TEST_CAPS=0x05)
zeplo_test_plugin(tone_noseek TEST_CAPS=0x01)
zeplo_test_plugin(raw_streams TEST_CAPS=0x02)
zeplo_test_plugin(bad_version TEST_CAPS=0x1F TEST_REJECTED TEST_VERSION=0x100)
zeplo_test_plugin(bad_kind TEST_CAPS=0x1F TEST_REJECTED TEST_KIND=1)
zeplo_test_plugin(null_entry TEST_CAPS=0x1F TEST_REJECTED TEST_UNUSED36=NULL)
zeplo_test_plugin(null_descriptor TEST_CAPS=0x1F TEST_REJECTED TEST_NULL_DESCRIPTOR)
zeplo_test_plugin(no_export TEST_CAPS=0x1F TEST_REJECTED TEST_NO_EXPORT)

zeplo_test(zeplo_plugin_loader_test
  SOURCES PluginLoaderTest.cpp
  LIBS zeplo_plugins zeplo_platform_files ${CMAKE_DL_LIBS})
add_dependencies(zeplo_plugin_loader_test ${ZEPLO_TEST_PLUGINS})

zeplo_test(zeplo_plugin_flac_test
  SOURCES PluginFlacTest.cpp
  LIBS zeplo_plugins zeplo_engine zeplo_platform_files)
add_dependencies(zeplo_plugin_flac_test zeplo-flac)

zeplo_test(zeplo_plugin_engine_test THREADED
  SOURCES PluginEngineTest.cpp
  LIBS zeplo_engine)
add_dependencies(zeplo_plugin_engine_test ${ZEPLO_TEST_PLUGINS} zeplo-flac)
