/*
 * Zeplo decoder plug-ins: the contract between the player and a shared library that adds a format.
 *
 * The player loads every "*.so" file in the folder of its executable when it creates a player engine.
 * A library becomes a decoder plug-in when it exports
 *
 *     const ZeploDecoderDescriptor* mapGetDecoder(void);
 *
 * returning a descriptor that stays valid while the library is loaded, with Version equal to
 * ZEPLO_PLUGIN_VERSION, Kind equal to ZEPLO_PLUGIN_KIND and every entry non-null. Any other library is
 * unloaded again and none of its entries is called. See docs/plugins.md.
 *
 * A plug-in with ZEPLO_CAP_FILES may also export
 *
 *     const char* const* mapGetExtensions(void);
 *
 * to have the player list the files it plays; a plug-in without it still loads and plays the files
 * the player lists anyway.
 *
 * Plain C, natural alignment: on a 32-bit system the entries lie at byte offsets 12, 16, ..., 88.
 */
#ifndef ZEPLO_DECODER_PLUGIN_H
#define ZEPLO_DECODER_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZEPLO_PLUGIN_VERSION 0x101u
#define ZEPLO_PLUGIN_KIND 2u

/* Capability bits returned by GetCaps. */
#define ZEPLO_CAP_FILES 0x01u     /* IsSupported, OpenFile, StartDecode, Decode, Rewind, CloseFile */
#define ZEPLO_CAP_STREAMS 0x02u   /* OpenStream, DecodeStream, CloseStream */
#define ZEPLO_CAP_EQUALIZER 0x04u /* applies the equalizer itself: the player's preamp is skipped */
#define ZEPLO_CAP_SEEK 0x08u
#define ZEPLO_CAP_TAGS 0x10u

/* Paths are zero-terminated UTF-16; on disk they are UTF-8 (see docs/plugins.md). */
typedef uint16_t ZeploChar16;

/* Filled by OpenFile and OpenStream. BitsPerSample is 8 (unsigned) or 16 (signed little-endian). */
typedef struct ZeploPluginFormat {
    int32_t Channels;
    int32_t SampleRate; /* Hz */
    int32_t BitsPerSample;
    int32_t Bitrate;    /* kbit/s */
    int32_t DurationMs; /* OpenFile only */
} ZeploPluginFormat;

/* Tags: zero-terminated UTF-16 texts of at most 254 characters. The player clears the record first,
   so a plug-in writes only what it knows. 2560 bytes. */
typedef struct ZeploTrackInfo {
    ZeploChar16 Title[255];
    ZeploChar16 Artist[255];
    ZeploChar16 Album[255];
    ZeploChar16 Comment[255];
    ZeploChar16 Genre[255];
    uint16_t Padding;
    int32_t Year;
    int32_t TrackNumber;
} ZeploTrackInfo;

/* One output buffer. Decode writes interleaved PCM at Data, at most BufferLength bytes, and stores the
   count in BytesRecorded; the player sets BytesRecorded to 0 and BufferLength before each call. The
   other fields belong to the player. */
typedef struct ZeploWaveHeader {
    uint8_t* Data;
    uint32_t BufferLength;
    uint32_t BytesRecorded;
    uintptr_t User;
    uint32_t Flags;
    uint32_t Loops;
    struct ZeploWaveHeader* Next;
    uintptr_t Reserved;
} ZeploWaveHeader;

/* Decode and DecodeStream results besides "go on" (any other value). */
#define ZEPLO_DECODE_ERROR (-1)
#define ZEPLO_DECODE_LAST 1

typedef struct ZeploDecoderDescriptor {
    uint32_t Version;  /* ZEPLO_PLUGIN_VERSION */
    uint32_t Kind;     /* ZEPLO_PLUGIN_KIND */
    uint32_t Reserved; /* the plug-in's own; never read */

    void (*Init)(void);        /* once, after the checks */
    void (*Release)(void);     /* once, before the library is unloaded */
    uint32_t (*GetCaps)(void); /* once, after Init: ZEPLO_CAP_* bits */
    void (*Unused24)(void);    /* must be present; never called */
    /* With ZEPLO_CAP_EQUALIZER: twelve values (enabled, preamp, ten bands; 0..62, 31 flat). May come
       while Decode runs on the decoder thread. */
    void (*SetEqualizer)(const int32_t* settings);
    void (*Unused32)(void);
    void (*Unused36)(void);
    void (*Unused40)(void);

    /* ZEPLO_CAP_FILES; non-zero when the plug-in can play the file. */
    int32_t (*IsSupported)(const ZeploChar16* path);
    int32_t (*OpenFile)(const ZeploChar16* path, ZeploPluginFormat* format);
    /* ZEPLO_CAP_SEEK: the position reached in ms, or -1. */
    int32_t (*Seek)(int32_t ms);
    /* On the decoder thread at the start of a playback; 0 refuses. */
    int32_t (*StartDecode)(void);
    /* Fills one buffer. bufferBytes and length both point at the buffer's size. */
    int32_t (*Decode)(ZeploWaveHeader* output, uint32_t* bufferBytes, uint32_t* length);
    /* Back to the start after a playback ends. */
    void (*Rewind)(void);
    void (*CloseFile)(void);
    /* ZEPLO_CAP_TAGS: tags of the open file, or of any file. Non-zero on success. */
    int32_t (*GetTags)(ZeploTrackInfo* info);
    int32_t (*GetFileTags)(const ZeploChar16* path, ZeploTrackInfo* info);

    /* ZEPLO_CAP_STREAMS: the first bytes of a network stream; non-zero when recognised. */
    int32_t (*OpenStream)(const uint8_t* data, uint32_t bytes, ZeploPluginFormat* format);
    int32_t (*DecodeStream)(const uint8_t* input, uint32_t inputBytes, uint32_t* consumed,
                            ZeploWaveHeader* output);
    void (*CloseStream)(void);
} ZeploDecoderDescriptor;

typedef const ZeploDecoderDescriptor* (*ZeploGetDecoderFunction)(void);

/* Optional, read once after GetCaps: the file-name extensions of the files the plug-in plays, without
   the dot, as a list ended by NULL that stays valid while the library is loaded, for instance
   { "flac", "fla", NULL }. Letters and digits only, at most ZEPLO_EXTENSION_MAX characters each
   (letter case is ignored); at most ZEPLO_EXTENSIONS_MAX are read, and any other entry is skipped.
   Files with these extensions are listed in the library and offered to the plug-in like any other;
   OpenFile still decides. */
#define ZEPLO_EXTENSIONS_FUNCTION "mapGetExtensions"
#define ZEPLO_EXTENSION_MAX 15
#define ZEPLO_EXTENSIONS_MAX 32
typedef const char* const* (*ZeploGetExtensionsFunction)(void);

#ifdef __cplusplus
}
#endif

#endif /* ZEPLO_DECODER_PLUGIN_H */
