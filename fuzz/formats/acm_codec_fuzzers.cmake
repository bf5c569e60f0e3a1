# One target per codec family of the conversion layer, from one source: the tags it may pick.
foreach(codec IN ITEMS "pcm:0x0001" "float:0x0003" "g711:0x0006,0x0007" "imaadpcm:0x0011" "msadpcm:0x0002")
  string(REPLACE ":" ";" parts ${codec})
  list(GET parts 0 name)
  list(GET parts 1 tags)
  zeplo_fuzzer(acm_${name}_fuzzer
    SOURCES acm_codec_fuzzer.cpp
    LIBS zeplo_platform_acm)
  target_compile_definitions(acm_${name}_fuzzer PRIVATE "FUZZ_TAGS=${tags}")
endforeach()
