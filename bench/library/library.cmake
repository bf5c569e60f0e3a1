zeplo_benchmark(zeplo_library_bench
  SOURCES LibraryBench.cpp
  LIBS zeplo_library_playqueue)
