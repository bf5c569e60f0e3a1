# One library per folder of src/: every source file of the folder, built into zeplo_<folder> (with "/"
# as "_": src/platform/window is zeplo_platform_window), linked to the folders and system libraries it
# includes. The folders a library may name are those below it in the order of ARCHITECTURE.md.
#   zeplo_library(FOLDER [EXCLUDE file.cpp] DEPS zeplo_other PkgConfig::X)
function(zeplo_library folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  string(REPLACE "/" "_" name "zeplo_${folder}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.c)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${folder}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A GoogleTest executable registered with CTest; it runs from build/tests/.
#   zeplo_test(NAME [THREADED] SOURCES a_test.cpp LIBS lib)
# THREADED: the tests start threads (or run programs that do); they carry the CTest label "threaded",
# which is what the ThreadSanitizer run selects (./zeplo.sh tsan, ctest -L threaded).
function(zeplo_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ZEPLO_SANITIZED)
    target_link_libraries(${name} PRIVATE zeplo_test_sanitized)
    target_precompile_headers(${name} REUSE_FROM zeplo_test_pch)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ZEPLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             ZEPLO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(labels unit)
  if(ARG_THREADED)
    set(labels threaded)
  else()
    set_property(GLOBAL APPEND PROPERTY ZEPLO_NOT_THREADED ${name})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${labels})
endfunction()

# A Google Benchmark executable in build/bench/.
function(zeplo_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY ZEPLO_NOT_THREADED ${name})
  target_compile_definitions(${name} PRIVATE ZEPLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# A libFuzzer target in build/fuzz/ (only with -DZEPLO_FUZZ=ON and clang).
function(zeplo_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # One target builds them all, so the fuzz run need not build the tests too.
  if(NOT TARGET zeplo_fuzzers)
    add_custom_target(zeplo_fuzzers)
  endif()
  add_dependencies(zeplo_fuzzers ${name})
endfunction()

# zeplo_threaded_tests builds what the tests labelled "threaded" may need: every program, plug-in and
# generated file of the build but the programs of the other tests and the benchmarks. Call it after
# the last target is defined. The ThreadSanitizer run builds only this, and a new threaded test,
# whatever it runs, finds it built.
function(zeplo_threaded_tests_target)
  set(folders ${CMAKE_SOURCE_DIR})
  set(targets)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(sub DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    get_property(own DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND folders ${sub})
    list(APPEND targets ${own})
  endwhile()
  get_property(excluded GLOBAL PROPERTY ZEPLO_NOT_THREADED)
  add_custom_target(zeplo_threaded_tests)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT target IN_LIST excluded AND type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY|UTILITY)$")
      add_dependencies(zeplo_threaded_tests ${target})
    endif()
  endforeach()
endfunction()
