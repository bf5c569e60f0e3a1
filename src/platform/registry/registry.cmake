zeplo_library(zeplo_platform_registry
  SOURCES Registry.cpp RegistryContents.cpp RegistryStore.cpp RegistryText.cpp RegistryWriter.cpp
  LIBS zeplo_platform_files zeplo_platform_system)
