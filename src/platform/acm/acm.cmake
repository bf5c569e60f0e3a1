# Conversion of compressed and wide wave formats to 16-bit PCM.
zeplo_library(zeplo_platform_acm
  SOURCES WaveFormat.cpp AcmStream.cpp CodecFactory.cpp PcmCodec.cpp FloatCodec.cpp G711Codec.cpp
          ImaAdpcmCodec.cpp MsAdpcmCodec.cpp)
