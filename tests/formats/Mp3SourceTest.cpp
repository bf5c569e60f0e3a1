#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/LibmadReference.h"
#include "engine/PlayerEngine.h"
#include "formats/Mp3Source.h"
#include "input/FileReader.h"
#include "platform/audio/AudioBackends.h"
#include "platform/files/Path.h"

namespace zeplo::test {
namespace {

using Bytes = std::vector<uint8_t>;

// MPEG-1 layer III, 128 kbit/s, 44100 Hz, stereo, no padding: 417 bytes.
const Bytes kCbr128 = {0xFF, 0xFB, 0x90, 0x00};

void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A frame of the given header with zeros behind it, the size the header says.
Bytes Frame(const Bytes& header) {
    FormatInfo info;
    EXPECT_TRUE(MpegHeader::Parse(header.data(), info));
    Bytes frame(static_cast<size_t>(info.FrameBytes), 0);
    std::memcpy(frame.data(), header.data(), 4);
    return frame;
}

Bytes Frames(const Bytes& header, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        Append(bytes, Frame(header));
    }
    return bytes;
}

// An ID3v2.3 tag of the given total size holding only padding.
Bytes Id3Tag(uint32_t total) {
    const uint32_t size = total - 10;
    Bytes tag(total, 0);
    const uint8_t header[10] = {'I',
                                'D',
                                '3',
                                3,
                                0,
                                0,
                                static_cast<uint8_t>(size >> 21 & 0x7F),
                                static_cast<uint8_t>(size >> 14 & 0x7F),
                                static_cast<uint8_t>(size >> 7 & 0x7F),
                                static_cast<uint8_t>(size & 0x7F)};
    std::memcpy(tag.data(), header, 10);
    return tag;
}

void PutBigEndian(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// A first frame carrying a Xing or VBRI frame count at the given offset, then ordinary frames.
Bytes VbrFile(const Bytes& header, const char* tag, size_t offset, uint32_t count, int frames) {
    Bytes first = Frame(header);
    std::memcpy(first.data() + offset, tag, 4);
    PutBigEndian(first, offset + 4 + (std::strcmp(tag, "VBRI") == 0 ? 10 : 4), count);
    Append(first, Frames(header, frames));
    return first;
}

class TempFile {
public:
    explicit TempFile(const Bytes& bytes)
        : path_(testing::TempDir() + "/mp3source-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter_++)) {
        EXPECT_TRUE(WriteWholeFile(path_, bytes));
    }
    ~TempFile() { std::remove(path_.c_str()); }
    std::u16string Path() const { return WidePath(path_); }

private:
    static inline int counter_ = 0;
    std::string path_;
};

TEST(MpegHeader, ParsesEachVersionAndLayer) {
    struct Case {
        Bytes header;
        int32_t version, layer, channels, rate, bitrate, frameBytes, frameSamples;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, 1, 3, 2, 44100, 128, 417, 1152},
        {{0xFF, 0xFB, 0x92, 0x00}, 1, 3, 2, 44100, 128, 418, 1152}, // padding
        {{0xFF, 0xFB, 0x90, 0xC0}, 1, 3, 1, 44100, 128, 417, 1152}, // single channel
        {{0xFF, 0xFD, 0x80, 0x00}, 1, 2, 2, 44100, 128, 417, 1152},
        {{0xFF, 0xFF, 0x10, 0x00}, 1, 1, 2, 44100, 32, 32, 384},
        {{0xFF, 0xF3, 0x80, 0x00}, 2, 3, 2, 22050, 64, 208, 576},
        {{0xFF, 0xF5, 0x80, 0x00}, 2, 2, 2, 22050, 64, 417, 1152},
        {{0xFF, 0xE3, 0x84, 0x00}, 3, 3, 2, 12000, 64, 384, 576},
        {{0xFF, 0xEB, 0x80, 0x00}, 3, 3, 2, 11025, 64, 417, 576}, // version bits 01 count as MPEG-2.5
    };
    for (const Case& c : cases) {
        FormatInfo info;
        ASSERT_TRUE(MpegHeader::Parse(c.header.data(), info)) << int{c.header[1]};
        EXPECT_TRUE(MpegHeader::IsSync(c.header.data()));
        EXPECT_EQ(info.Version, c.version);
        EXPECT_EQ(info.Layer, c.layer);
        EXPECT_EQ(info.Channels, c.channels);
        EXPECT_EQ(info.SampleRate, c.rate);
        EXPECT_EQ(info.Bitrate, c.bitrate);
        EXPECT_EQ(info.FrameBytes, c.frameBytes);
        EXPECT_EQ(info.FrameSamples, c.frameSamples);
    }
}

TEST(MpegHeader, RejectsFreeFormatBadIndicesAndMissingLayer) {
    const Bytes rejected[] = {
        {0xFF, 0xFB, 0x00, 0x00}, // free format
        {0xFF, 0xFB, 0xF0, 0x00}, // bit-rate index 15
        {0xFF, 0xFB, 0x9C, 0x00}, // sample-rate index 3
        {0xFF, 0xF9, 0x90, 0x00}, // layer 00
        {0xFF, 0xDB, 0x90, 0x00}, // sync bits incomplete
        {0x00, 0xFB, 0x90, 0x00},
    };
    for (const Bytes& header : rejected) {
        FormatInfo info;
        EXPECT_FALSE(MpegHeader::Parse(header.data(), info)) << int{header[1]} << " " << int{header[2]};
        EXPECT_FALSE(MpegHeader::IsSync(header.data()));
    }
}

TEST(Mp3SourceProbe, ClaimsTagsFramePairsAndMpegInRiff) {
    Bytes riffMp3 = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'A', 'V',
                     'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,   85,  0};
    Bytes riffPcm = riffMp3;
    riffPcm[20] = 1;
    Bytes riffMpeg = riffMp3;
    riffMpeg[20] = 80;
    Bytes oneFrameThenJunk = Frame(kCbr128);
    oneFrameThenJunk.resize(oneFrameThenJunk.size() + 8, 0x11);
    Bytes junkThenPair(1000, 0x42);
    Append(junkThenPair, Frames(kCbr128, 2));
    const std::pair<Bytes, bool> cases[] = {
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, true},
        {Frames(kCbr128, 2), true},
        {junkThenPair, true},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'P', '3'}, true},
        {riffMp3, true},
        {riffMpeg, true},
        {riffPcm, false},
        {oneFrameThenJunk, false},
        {Bytes(4096, 0x55), false},
        {{'I', 'D'}, false},
        {{}, false},
    };
    for (const auto& [bytes, claimed] : cases) {
        EXPECT_EQ(Mp3Source::ProbeBytes(bytes), claimed) << bytes.size();
        TempFile file(bytes);
        EXPECT_EQ(Mp3Source::Probe(file.Path()), claimed);
    }
}

struct Measured {
    bool Ok;
    Mp3Measure Result;
};

Measured MeasureBytes(const Bytes& bytes, bool exact) {
    TempFile file(bytes);
    FileReader reader;
    EXPECT_TRUE(reader.Open(file.Path()));
    Measured measured{};
    measured.Ok = exact ? Mp3Source::MeasureExact(reader, measured.Result)
                        : Mp3Source::MeasureQuick(reader, measured.Result);
    if (measured.Ok) {
        EXPECT_EQ(reader.Seek(0, SeekOrigin::Current), 0u); // left at byte 0
    }
    return measured;
}

// An ID3v1 tag: "TAG" and 125 bytes.
Bytes Id3v1Tag() {
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    return tag;
}

TEST(Mp3SourceMeasure, ConstantBitRateCountsOnlyTheAudioBetweenTheTags) {
    Bytes file = Id3Tag(200000); // a cover larger than the audio
    Append(file, Frames(kCbr128, 100));
    Append(file, Id3v1Tag());
    const Measured quick = MeasureBytes(file, false);
    ASSERT_TRUE(quick.Ok);
    EXPECT_EQ(quick.Result.TotalFrames, 1152u * 100);
    EXPECT_EQ(quick.Result.Index.AudioStart, 200000u);
    EXPECT_EQ(quick.Result.Index.AudioBytes, 417u * 100);
    EXPECT_EQ(quick.Result.Format.Bitrate, 128);
    EXPECT_EQ(quick.Result.Format.FrameBytes, 417);

    // A padded first frame is one byte longer, so the file counts fewer frames.
    Bytes padded = Frames({0xFF, 0xFB, 0x92, 0x00}, 1);
    Append(padded, Frames(kCbr128, 99));
    const Measured paddedQuick = MeasureBytes(padded, false);
    ASSERT_TRUE(paddedQuick.Ok);
    EXPECT_EQ(paddedQuick.Result.TotalFrames, 1152u * (padded.size() / 418));

    const Measured exact = MeasureBytes(file, true);
    ASSERT_TRUE(exact.Ok);
    EXPECT_EQ(exact.Result.TotalFrames, 1152u * 100);
}

TEST(Mp3SourceMeasure, XingAndVbriCountsAtTheSideInformationOffset) {
    struct Case {
        Bytes header;
        const char* tag;
        size_t offset;
        uint32_t frameSamples;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, "Xing", 36, 1152}, // MPEG-1 stereo
        {{0xFF, 0xFB, 0x90, 0xC0}, "Xing", 21, 1152}, // MPEG-1 mono
        {{0xFF, 0xF3, 0x80, 0x00}, "Xing", 21, 576},  // MPEG-2 stereo
        {{0xFF, 0xF3, 0x80, 0xC0}, "Xing", 13, 576},  // MPEG-2 mono
        {{0xFF, 0xFB, 0x90, 0x00}, "VBRI", 36, 1152}, {{0xFF, 0xF3, 0x80, 0xC0}, "VBRI", 13, 576},
        {{0xFF, 0xFB, 0x90, 0x00}, "Info", 36, 1152}, // LAME's header of a constant-rate file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.offset));
        const Bytes file = VbrFile(c.header, c.tag, c.offset, 3000, 20);
        const Measured measured = MeasureBytes(file, false);
        ASSERT_TRUE(measured.Ok);
        const uint64_t frames = uint64_t{c.frameSamples} * 3000;
        EXPECT_EQ(measured.Result.TotalFrames, frames);
        EXPECT_EQ(measured.Result.Format.FrameBytes, static_cast<int32_t>(file.size() / 3000));
        const uint64_t seconds = frames / static_cast<uint32_t>(measured.Result.Format.SampleRate);
        // A constant-rate file keeps its frames' bit rate; the others get the average.
        const int32_t average = static_cast<int32_t>((file.size() * 8 / seconds + 500) / 1000);
        EXPECT_EQ(measured.Result.Format.Bitrate, std::strcmp(c.tag, "Info") == 0 ? 128 : average);
    }
}

// A file cut short keeps its header's counts of the whole stream; the length is what its bytes hold.
TEST(Mp3SourceMeasure, AHeaderCountingMoreBytesThanTheFileHoldsIsMeasuredFromTheFile) {
    const struct {
        const char* tag;
        uint32_t headerFrames; // the stream the header was written for
        uint32_t headerBytes;  // 0: the bytes of the file itself
        uint32_t expectedFrames;
    } cases[] = {
        {"Xing", 300, 300 * 417, 101}, // cut to a third: 100 frames and the header's own
        {"Xing", 101, 0, 101},         // whole: the count stands
        {"Xing", 120, 101 * 417, 120}, // fewer bytes than the file: the count stands
        {"VBRI", 300, 300 * 417, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag + std::to_string(c.headerBytes));
        Bytes file = VbrFile(kCbr128, c.tag, 36, c.headerFrames, 100);
        const uint32_t bytes = c.headerBytes != 0 ? c.headerBytes : static_cast<uint32_t>(file.size());
        if (std::strcmp(c.tag, "Xing") == 0) {
            PutBigEndian(file, 36 + 4, 3); // frames and bytes present
            PutBigEndian(file, 36 + 12, bytes);
        } else {
            PutBigEndian(file, 36 + 10, bytes);
        }
        const Measured measured = MeasureBytes(file, false);
        ASSERT_TRUE(measured.Ok);
        EXPECT_EQ(measured.Result.TotalFrames, 1152u * c.expectedFrames);
    }
}

TEST(Mp3SourceMeasure, VbrCountsThatWouldDivideByZeroFallBackSafely) {
    // A count of 0 is measured as constant bit rate, without the header's own frame.
    const Bytes zero = VbrFile(kCbr128, "Xing", 36, 0, 20);
    const Measured zeroMeasured = MeasureBytes(zero, false);
    ASSERT_TRUE(zeroMeasured.Ok);
    EXPECT_EQ(zeroMeasured.Result.TotalFrames, 1152u * (zero.size() / 417 - 1));
    // Under a second keeps the first frame's bit rate.
    const Measured shortMeasured = MeasureBytes(VbrFile(kCbr128, "Xing", 36, 5, 20), false);
    ASSERT_TRUE(shortMeasured.Ok);
    EXPECT_EQ(shortMeasured.Result.TotalFrames, 1152u * 5);
    EXPECT_EQ(shortMeasured.Result.Format.Bitrate, 128);
    // A lying count far beyond 32 bits of sample frames saturates.
    const Measured huge = MeasureBytes(VbrFile(kCbr128, "Xing", 36, 0xFFFFFFFF, 20), false);
    ASSERT_TRUE(huge.Ok);
    EXPECT_EQ(huge.Result.TotalFrames, 0xFFFFFFFFu);
}

TEST(Mp3SourceMeasure, ExactWalkAveragesAndTakesBackFalseSyncs) {
    // A stray header in junk whose "next frame" is not a header is taken back.
    Bytes file(100, 0);
    std::memcpy(file.data(), kCbr128.data(), 4);
    const Bytes loud = {0xFF, 0xFB, 0xA0, 0x00}; // 160 kbit/s, 522 bytes
    for (int i = 0; i < 30; ++i) {
        Append(file, Frame(i % 3 == 0 ? loud : kCbr128));
    }
    const Measured measured = MeasureBytes(file, true);
    ASSERT_TRUE(measured.Ok);
    EXPECT_EQ(measured.Result.TotalFrames, 1152u * 30);
    EXPECT_EQ(measured.Result.Format.FrameBytes, (10 * 522 + 20 * 417) / 30);
    EXPECT_EQ(measured.Result.Format.Bitrate, static_cast<int32_t>((10 * 160 + 20 * 128) / 30.0 + 0.5));
}

TEST(Mp3SourceMeasure, TwoTakeBacksInARowKeepTheAverageInRange) {
    // 32 kbit/s, then a 320 kbit/s frame holding a 48 kHz header: the junk behind the second frame takes
    // it back, and the 48 kHz header, of another stream, takes the same frame back once more.
    const Bytes quiet = {0xFF, 0xFB, 0x10, 0x00};
    Bytes file = Frame(quiet);
    Bytes loud = Frame({0xFF, 0xFB, 0xE0, 0x00});
    const Bytes other = {0xFF, 0xFB, 0x94, 0x00};
    std::memcpy(loud.data() + 100, other.data(), 4);
    Append(file, loud);
    Append(file, Bytes(50, 0));
    Append(file, Frames(quiet, 3));
    const Measured measured = MeasureBytes(file, true);
    ASSERT_TRUE(measured.Ok);
    EXPECT_GE(measured.Result.Format.Bitrate, 0);
    EXPECT_LE(measured.Result.Format.Bitrate, 320);
    EXPECT_GT(measured.Result.Format.FrameBytes, 0);
    EXPECT_LE(measured.Result.Format.FrameBytes, 1044);
}

TEST(Mp3SourceMeasure, FilesWithoutAFramePairFail) {
    const Bytes cases[] = {{}, Bytes(3000, 0xFF), Id3Tag(500), Frame(kCbr128)};
    for (const Bytes& bytes : cases) {
        EXPECT_FALSE(MeasureBytes(bytes, false).Ok) << bytes.size();
    }
    // The walk needs no pair: one frame is a length of one frame.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(MeasureBytes(cases[i], true).Ok) << cases[i].size();
    }
    const Measured single = MeasureBytes(Frame(kCbr128), true);
    ASSERT_TRUE(single.Ok);
    EXPECT_EQ(single.Result.TotalFrames, 1152u);
    EXPECT_EQ(single.Result.Format.SampleRate, 44100);
}

using EnginePtr = std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)>;

class NullSink : public AudioSink {
public:
    bool Begin(const PcmFormat&) override { return true; }
    bool Write(std::span<const uint8_t>) override { return true; }
    void End() override {}
};

EnginePtr MakeEngine() {
    return EnginePtr(PlayerEngine::Create(CreateFileAudioBackend(std::make_shared<NullSink>())),
                     PlayerEngine::Destroy);
}

// A seek lands on the frame that holds its target sample, in both modes, and starts reading early
// enough for that frame's bit reservoir and the frame before it; the cut drops what lies before.
TEST(Mp3SourceSeek, ASeekLandsOnTheFrameOfItsTargetAndReadsItsReservoirFirst) {
    Bytes bytes = Id3Tag(1000);
    Append(bytes, Frames(kCbr128, 100));
    TempFile file(bytes);
    struct Case {
        bool exact;
        int32_t ms;
        uint32_t frame;    // the target's frame
        uint32_t readFrom; // the first frame read: 2188 bytes and 4 frames before the one ahead
        uint32_t skip;     // samples of the target's frame before the target
    };
    // 262 ms is sample 11554: frame 10, 34 samples in.
    const Case cases[] = {
        {false, 262, 10, 3, 34},
        {true, 262, 10, 3, 34},
        {false, 0, 0, 0, 0},
        {true, 40, 1, 0, 1764 - 1152},
        {false, 100, 3, 0, 4410 - 3 * 1152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + (c.exact ? " exact" : " quick"));
        EnginePtr engine = MakeEngine();
        OutputConfig config;
        config.ExactMp3Length = c.exact ? 1 : 0;
        ASSERT_EQ(engine->SetOutputConfig(config), 1);
        ASSERT_EQ(engine->Open(file.Path()), 1);
        ASSERT_TRUE(Mp3Source::Seek(*engine, c.ms));
        EXPECT_EQ(engine->Reader.Seek(0, SeekOrigin::Current), 1000 + c.readFrom * 417);
        const Mp3State* state = engine->StateAs<Mp3State>();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->Pending.DiscardBefore, 1000 + c.frame * 417);
        EXPECT_EQ(state->Pending.Skip, c.skip);
        EXPECT_EQ(engine->SeekRequested.load(), 1);
        EXPECT_EQ(engine->PositionBase.load(), static_cast<uint32_t>(44100.0 * c.ms / 1000.0));
    }
}

// Behind a large tag: a first frame of 417 bytes holding a Xing or VBRI header, 49 frames of 32 kbit/s
// (104 bytes) and 50 of 320 kbit/s (1044 bytes), so only the table knows where a frame lies.
constexpr uint32_t kTagBytes = 100000;
const Bytes kSmall = {0xFF, 0xFB, 0x10, 0x00};
const Bytes kLarge = {0xFF, 0xFB, 0xE0, 0x00};

uint64_t TwoRateOffset(uint32_t frame) {
    return frame == 0 ? 0 : 417 + std::min(frame - 1, 49u) * 104 + (frame > 50 ? frame - 50 : 0) * 1044;
}

Bytes TwoRateFile(const Bytes& first) {
    Bytes file = Id3Tag(kTagBytes);
    Append(file, first);
    Append(file, Frames(kSmall, 49));
    Append(file, Frames(kLarge, 50));
    return file;
}

Bytes XingTableFrame() {
    Bytes frame = Frame(kCbr128);
    std::memcpy(frame.data() + 36, "Xing", 4);
    PutBigEndian(frame, 40, 7); // frames, bytes and the table
    PutBigEndian(frame, 44, 100);
    PutBigEndian(frame, 48, static_cast<uint32_t>(TwoRateOffset(100)));
    for (uint32_t i = 0; i < 100; ++i) {
        frame[52 + i] = static_cast<uint8_t>(TwoRateOffset(i) * 256 / TwoRateOffset(100));
    }
    return frame;
}

Bytes VbriTableFrame() {
    Bytes frame = Frame(kCbr128);
    std::memcpy(frame.data() + 36, "VBRI", 4);
    PutBigEndian(frame, 50, 100); // frames
    frame[54 + 1] = 10;           // entries
    frame[56 + 1] = 1;            // scale
    frame[58 + 1] = 2;            // bytes per entry
    frame[60 + 1] = 10;           // frames per entry
    for (uint32_t i = 0; i < 10; ++i) {
        const auto bytes = static_cast<uint32_t>(TwoRateOffset(10 * i + 10) - TwoRateOffset(10 * i));
        frame[62 + 2 * i] = static_cast<uint8_t>(bytes >> 8);
        frame[63 + 2 * i] = static_cast<uint8_t>(bytes);
    }
    return frame;
}

// Frames of a variable rate are walked: the seek finds the very frame, whatever the header's table
// says, and reads the reservoir of small frames from further back.
TEST(Mp3SourceSeek, AVariableRateFileIsWalkedToTheFrame) {
    const std::pair<const char*, Bytes> files[] = {{"Xing", TwoRateFile(XingTableFrame())},
                                                   {"VBRI", TwoRateFile(VbriTableFrame())}};
    for (const auto& [what, bytes] : files) {
        TempFile file(bytes);
        EnginePtr engine = MakeEngine();
        ASSERT_EQ(engine->Open(file.Path()), 1) << what;
        // frame: the music's frame, behind the header's; readFrom: 2188 bytes and 4 frames before the one
        // ahead.
        const struct {
            uint32_t frame;
            uint32_t readFrom;
        } cases[] = {{0, 0}, {30, 7}, {75, 70}};
        for (const auto& c : cases) {
            const auto ms = static_cast<int32_t>((c.frame * 1152 + 1) * 1000 / 44100 + 1);
            ASSERT_TRUE(Mp3Source::Seek(*engine, ms)) << what << " " << c.frame;
            EXPECT_EQ(engine->StateAs<Mp3State>()->Pending.DiscardBefore,
                      kTagBytes + TwoRateOffset(c.frame + 1))
                << what << " " << c.frame;
            EXPECT_EQ(engine->Reader.Seek(0, SeekOrigin::Current), kTagBytes + TwoRateOffset(c.readFrom + 1))
                << what << " " << c.frame;
        }
    }
}

TEST(Mp3SourceSeek, ASeekPastTheLastFrameFailsAtTheFallbackPosition) {
    TempFile file(Frames(kCbr128, 20));
    EnginePtr engine = MakeEngine();
    OutputConfig config;
    config.ExactMp3Length = 1;
    ASSERT_EQ(engine->SetOutputConfig(config), 1);
    ASSERT_EQ(engine->Open(file.Path()), 1);
    engine->Reader.Seek(1234, SeekOrigin::Begin);
    EXPECT_FALSE(Mp3Source::Seek(*engine, 60000));
    EXPECT_EQ(engine->Reader.Seek(0, SeekOrigin::Current), 0u);
    EXPECT_EQ(engine->SeekRequested.load(), 0);
    EXPECT_EQ(engine->PositionBase.load(), 0u);
    // The engine refuses a position at or past the end before asking the module.
    EXPECT_EQ(engine->Seek(static_cast<int32_t>(engine->GetDuration())), 0);
}

// An engine whose output is open, as on the decoder thread.
EnginePtr EngineWithOpenOutput() {
    EnginePtr engine = MakeEngine();
    EXPECT_TRUE(MpegHeader::Parse(kCbr128.data(), engine->Format));
    EXPECT_EQ(engine->Output.Open(2, 44100, 16), 1);
    engine->Cursor.Start(engine->Output.BufferBytes());
    engine->Effects.Prepare(2, 44100);
    return engine;
}

TEST(Mp3SourceDecodeBuffer, KeepsTheLastFourBytesWhenNoHeaderMatches) {
    EnginePtr engine = EngineWithOpenOutput();
    const Bytes tiny = {0xFF, 0xFB, 0x90};
    uint32_t consumed = 99;
    EXPECT_EQ(Mp3Source::DecodeBuffer(*engine, {tiny.data(), 3}, &consumed), 1);
    EXPECT_EQ(consumed, 0u);

    Bytes junk(3000, 0x37);
    junk[100] = 0xFF; // a lone sync byte is no header
    EXPECT_EQ(Mp3Source::DecodeBuffer(*engine, {junk.data(), 3000}, &consumed), 1);
    EXPECT_EQ(consumed, 2996u);

    // A header of another stream is skipped like junk.
    Bytes other(3000, 0);
    const Bytes mpeg2 = {0xFF, 0xF3, 0x80, 0x00};
    std::memcpy(other.data() + 10, mpeg2.data(), 4);
    EXPECT_EQ(Mp3Source::DecodeBuffer(*engine, {other.data(), 3000}, &consumed), 1);
    EXPECT_EQ(consumed, 2996u);
    engine->Cursor.Drop();
}

TEST(Mp3SourceDecodeBuffer, DecodesWholeFramesAndStopsBeforeAnIncompleteOne) {
    EnginePtr engine = EngineWithOpenOutput();
    const Bytes file = ReadWholeFile(Mp3Fixture("cbr128.mp3"));
    // From the second frame on, to stay clear of the tag-less encoder frame; 10 frames and a piece.
    const uint32_t start = 417 + 1; // padded frames interleave; resynchronisation finds the header
    const uint32_t length = 10 * 418 + 100;
    uint32_t consumed = 0;
    EXPECT_EQ(Mp3Source::DecodeBuffer(*engine, {file.data() + start, length}, &consumed), 1);
    EXPECT_GT(consumed, 8u * 417);
    EXPECT_LE(consumed, length - 100);
    engine->Cursor.Drop();
}

} // namespace
} // namespace zeplo::test
