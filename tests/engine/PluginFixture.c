/* A decoder plug-in for the tests, built in several variants: a tone source whose capabilities come
   from TEST_CAPS, and broken descriptors that the loader must refuse without calling anything. */
#include <stdlib.h>
#include <string.h>

#include "zeplo/decoder_plugin.h"

#define TONE_RATE 8000
#define TONE_MS 1000
/* 8000 frames a second for 1000 ms gives 8000 frames, which is 16000 bytes of mono 16-bit output. */
#define TONE_FRAMES (TONE_RATE * TONE_MS / 1000)
#define TONE_VALUE 1000

/* Read by the tests through dlsym. */
int TestPluginInitCalls = 0;
int TestPluginEqualizerCalls = 0;
/* Stays at -1 until SetEqualizer runs, so a preamp of 0 can be told from no call at all. */
int TestPluginLastPreamp = -1;

/* The next frame to produce, counted in sample frames, not bytes or ms. It is one variable per
   loaded copy of the library, so two users of the same copy would move each other's position. */
static int position = 0;

#ifdef TEST_REJECTED
/* A descriptor the loader refuses is never called. */
static void Init(void) {
    abort();
}
#else
static void Init(void) {
    ++TestPluginInitCalls;
}
#endif
static void Release(void) {}
static uint32_t GetCaps(void) {
    return TEST_CAPS;
}
/* Fills descriptor slots that must not be null but that no test expects to be called; a call ends
   the test run. */
static void Unused(void) {
    abort();
}

static void SetEqualizer(const int32_t* settings) {
    ++TestPluginEqualizerCalls;
    TestPluginLastPreamp = settings[1];
}

/* Compares only the tail and is case-sensitive: for "a.tone" and ".tone" the lengths are 6 and 5,
   so the comparison starts at index 1. A path shorter than the suffix returns early, because the
   unsigned subtraction below would wrap around. */
static int EndsWith(const ZeploChar16* path, const char* suffix) {
    size_t length = 0;
    size_t suffixLength = strlen(suffix);
    while (path[length]) {
        ++length;
    }
    if (length < suffixLength) {
        return 0;
    }
    for (size_t i = 0; i < suffixLength; ++i) {
        if (path[length - suffixLength + i] != (ZeploChar16)suffix[i]) {
            return 0;
        }
    }
    return 1;
}

static int32_t IsSupported(const ZeploChar16* path) {
    /* Only the name decides; the file is never opened, so its contents can be anything. */
    return EndsWith(path, ".mp3") || EndsWith(path, ".tone");
}

static int32_t OpenFile(const ZeploChar16* path, ZeploPluginFormat* format) {
    if (!IsSupported(path)) {
        return 0;
    }
    format->Channels = 1;
    format->SampleRate = TONE_RATE;
    format->BitsPerSample = 16;
    format->Bitrate = 128;
    format->DurationMs = TONE_MS;
    position = 0;
    return 1;
}

static int32_t Seek(int32_t ms) {
    /* Eight frames per ms: a seek to 500 sets position to 4000 and leaves 4000 frames to play. */
    position = ms * (TONE_RATE / 1000);
    return ms;
}

static int32_t StartDecode(void) {
    return 1;
}

static int32_t Decode(ZeploWaveHeader* output, uint32_t* bufferBytes, uint32_t* length) {
    /* Holds the caller to the contract: both sizes must agree and the header must arrive with
       nothing recorded. */
    if (*bufferBytes != *length || output->BytesRecorded != 0) {
        return ZEPLO_DECODE_ERROR;
    }
    int16_t* samples = (int16_t*)output->Data;
    uint32_t frames = *length / 2;
    uint32_t i = 0;
    for (; i < frames && position < TONE_FRAMES; ++i, ++position) {
        samples[i] = TONE_VALUE;
    }
    output->BytesRecorded = i * 2;
    /* The end is reported together with the final samples, not by an extra empty call. With
       4096-byte buffers three calls give 2048 frames each, and the fourth gives the remaining 1856
       and returns ZEPLO_DECODE_LAST. */
    return position >= TONE_FRAMES ? ZEPLO_DECODE_LAST : 0;
}

static void Rewind(void) {
    position = 0;
}
static void CloseFile(void) {
    position = 0;
}

static int32_t FillTags(ZeploTrackInfo* info) {
    const char* title = "Test Tone";
    for (size_t i = 0; title[i]; ++i) {
        /* The terminating zero is not copied, so the caller must pass a zeroed info. */
        info->Title[i] = (ZeploChar16)title[i];
    }
    info->TrackNumber = 7;
    return 1;
}

static int32_t GetTags(ZeploTrackInfo* info) {
    return FillTags(info);
}
static int32_t GetFileTags(const ZeploChar16* path, ZeploTrackInfo* info) {
    return IsSupported(path) ? FillTags(info) : 0;
}

/* A network stream that starts with "RAWS" is taken as raw mono 16-bit PCM at 8 kHz, played as it
   comes, whole samples at a time. */
static int32_t OpenStream(const uint8_t* data, uint32_t bytes, ZeploPluginFormat* format) {
    /* The size test comes first so that memcmp never reads past a short block. */
    if (bytes < 4 || memcmp(data, "RAWS", 4) != 0) {
        return 0;
    }
    format->Channels = 1;
    format->SampleRate = TONE_RATE;
    format->BitsPerSample = 16;
    format->Bitrate = 128;
    return 1;
}
static int32_t DecodeStream(const uint8_t* input, uint32_t bytes, uint32_t* consumed,
                            ZeploWaveHeader* output) {
    /* Clearing the lowest bit keeps samples whole: of 7 bytes, 6 are taken, and consumed tells the
       caller that one is left over. */
    uint32_t take = bytes & ~1u;
    if (take > output->BufferLength) {
        take = output->BufferLength & ~1u;
    }
    memcpy(output->Data, input, take);
    output->BytesRecorded = take;
    *consumed = take;
    return 0;
}
static void CloseStream(void) {}

#ifndef TEST_VERSION
#define TEST_VERSION ZEPLO_PLUGIN_VERSION
#endif
#ifndef TEST_KIND
#define TEST_KIND ZEPLO_PLUGIN_KIND
#endif
#ifndef TEST_UNUSED36
/* A build can define this to put something else, such as a null, in the seventh function slot. */
#define TEST_UNUSED36 Unused
#endif

/* The initializer is positional, so the order must match the struct: three data words, then twenty
   functions. */
static const ZeploDecoderDescriptor descriptor = {
    TEST_VERSION, TEST_KIND,     0,       Init,        Release,    GetCaps,      Unused,      SetEqualizer,
    Unused,       TEST_UNUSED36, Unused,  IsSupported, OpenFile,   Seek,         StartDecode, Decode,
    Rewind,       CloseFile,     GetTags, GetFileTags, OpenStream, DecodeStream, CloseStream,
};

#ifndef TEST_NO_EXPORT
const ZeploDecoderDescriptor* mapGetDecoder(void) {
#ifdef TEST_NULL_DESCRIPTOR
    (void)descriptor;
    return NULL;
#else
    return &descriptor;
#endif
}
#ifdef TEST_DECLARES_EXTENSIONS
/* Two good names, one to fold, and three the loader must skip. */
const char* const* mapGetExtensions(void) {
    /* By the loader tests this comes out as tone, tone2 and x1. The long name has 16 characters,
       one more than the longest that is kept. */
    static const char* const list[] = {"tone", "TONE2", "", "bad.ext", "sixteencharacter", "x1", NULL};
    return list;
}
#endif
#else
/* The descriptor is intact here, but a lookup of mapGetDecoder in this build finds no such symbol. */
const ZeploDecoderDescriptor* otherName(void) {
    return &descriptor;
}
#endif
