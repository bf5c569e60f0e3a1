/*
 * Builds small WAV files byte by byte, with sizes, padding and truncation under the test's
 * control, and checks what the reader makes of them. The layout tests write such an image to a
 * temporary folder and compare the parsed data position and size with sums worked out by hand: 12
 * bytes for the RIFF header, 8 for a chunk header, plus the bodies. The playback tests run files
 * through a whole engine into memory and compare the output with stored reference decodes, with
 * the file's own data or with a decode made by sox, which must be installed. Seeks are checked by
 * the file position they leave and by the samples played afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/WavPlayback.h"
#include "formats/WavSource.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

// Writes the low 16 bits, low byte first as RIFF requires, and drops higher bits: 0x1234 becomes
// 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// A negative size writes the body's true length; any other value goes into the header as given
// while the body stays as it is, which is how the tests make chunks that lie about their length.
// No pad byte is added after an odd body, so a caller that wants one appends it. The id must have
// at least four characters.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body,
              int64_t size = -1) {
    out.insert(out.end(), id, id + 4);
    Put32(out, size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(size));
    out.insert(out.end(), body.begin(), body.end());
}
std::vector<uint8_t> FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg, uint16_t align,
                                uint16_t bits) {
    std::vector<uint8_t> body;
    Put16(body, tag);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, avg);
    Put16(body, align);
    Put16(body, bits);
    // Formats other than PCM get an empty extension-size field, so their body is 18 bytes instead
    // of 16 and the data that follows a lone format chunk starts at byte 46 instead of 44.
    if (tag != 1) {
        Put16(body, 0);
    }
    return body;
}
// The RIFF size counts "WAVE" and the chunks but not its own 8-byte header, hence the 4 added
// here; the file ends up 12 bytes longer than the chunks.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    Put32(file, static_cast<uint32_t>(chunks.size() + 4));
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}
// The seed is fixed, so a given length yields the same bytes in every run and a failure can be
// repeated. Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very
// few steps.
std::vector<uint8_t> Noise(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

struct Layout {
    bool Ok;
    WavState State;
};

// Reuses one file name in the folder, so a later call replaces the image of an earlier one.
// Opening must succeed even for an empty file; a refusal therefore comes from ReadLayout and not
// from the file system.
Layout ReadLayoutOf(const TempFolder& folder, const std::vector<uint8_t>& file) {
    std::string path = folder.Native("layout.wav");
    WriteBytes(path, file);
    FileReader reader;
    EXPECT_TRUE(reader.Open(WidePath(path)));
    Layout layout{false, {}};
    layout.Ok = WavSource::ReadLayout(reader, &layout.State);
    if (layout.Ok) {
        // A seek by zero from the current place returns the position: a successful ReadLayout must
        // leave the reader on the first byte of sample data, ready for decoding.
        EXPECT_EQ(reader.Seek(0, SeekOrigin::Current), layout.State.DataStart);
    }
    return layout;
}

const std::vector<uint8_t> Pcm16Mono = FormatBody(1, 1, 8000, 16000, 2, 16);
// A 256-byte mono IMA block holds 505 samples, one in its 4-byte header and two in each of the
// other 252 bytes. At 8000 Hz that makes 8000 * 256 / 505 = 4055 bytes a second, rounded down.
const std::vector<uint8_t> ImaMono = FormatBody(0x11, 1, 8000, 4055, 256, 4);

TEST(WavLayout, ChunkWalkFactAndLength) {
    TempFolder folder;
    std::vector<uint8_t> data = Noise(4000);
    {
        // A chunk before the format is skipped by its size; PCM length is exact.
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "JUNK", Noise(10));
        PutChunk(chunks, "fmt ", Pcm16Mono);
        PutChunk(chunks, "data", data);
        Layout l = ReadLayoutOf(folder, Riff(chunks));
        ASSERT_TRUE(l.Ok);
        EXPECT_EQ(l.State.DataStart, 12u + 18 + 8 + 16 + 8);
    }
    {
        // A chunk of odd size is followed by its pad byte, which the walk skips too.
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "JUNK", Noise(11));
        // The chunk header still says 11, so the walk has to account for this byte itself: 8 + 11
        // + 1 = 20 bytes in the sum below.
        chunks.push_back(0);
        PutChunk(chunks, "fmt ", Pcm16Mono);
        PutChunk(chunks, "data", data);
        Layout l = ReadLayoutOf(folder, Riff(chunks));
        ASSERT_TRUE(l.Ok);
        EXPECT_EQ(l.State.DataStart, 12u + 20 + 8 + 16 + 8);
        EXPECT_EQ(l.State.DataSize, 4000u);
        std::string path = folder.Native("junk.wav");
        WriteBytes(path, Riff(chunks));
        EnginePlayback playback;
        EXPECT_TRUE(playback.Open(path));
        EXPECT_EQ(l.State.DataSize, 4000u);
        EXPECT_EQ(WavSource::TotalFrames(l.State), 2000u);
        EXPECT_TRUE(WavSource::PlaysDirectly(l.State));
    }
    {
        // IMA ADPCM takes its length from the fact count...
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "fmt ", ImaMono);
        std::vector<uint8_t> fact;
        Put32(fact, 7777);
        PutChunk(chunks, "fact", fact);
        PutChunk(chunks, "data", Noise(256 * 40));
        Layout l = ReadLayoutOf(folder, Riff(chunks));
        ASSERT_TRUE(l.Ok);
        EXPECT_TRUE(l.State.HasFact);
        // The 40 blocks could hold 40 * 505 = 20200 samples and the byte rate would give 16000, so
        // 7777 can only come from the fact chunk.
        EXPECT_EQ(WavSource::TotalFrames(l.State), 7777u);
        EXPECT_FALSE(WavSource::PlaysDirectly(l.State));
    }
    {
        // ...and without one from whole seconds of its byte rate: 10240 / 4055 = 2 s.
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "fmt ", ImaMono);
        PutChunk(chunks, "data", Noise(256 * 40));
        Layout l = ReadLayoutOf(folder, Riff(chunks));
        ASSERT_TRUE(l.Ok);
        // The division is in whole numbers: 2.52 seconds count as 2, giving 16000 frames although
        // the blocks could hold 20200.
        EXPECT_EQ(WavSource::TotalFrames(l.State), 2u * 8000);
    }
}

// Chunks are found by walking their headers, never by searching the bytes: tag text that holds "data"
// is no data chunk.
TEST(WavLayout, ChunksAreWalkedByTheirSizes) {
    TempFolder folder;
    // The text is 10 characters and a zero, 11 bytes as its size says, then a pad byte, 24 in all.
    // A byte search would stop at the "data" inside "metadata" and read the next four bytes, 20 74
    // 00 00, as a size of 29728.
    const std::vector<uint8_t> title = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 11,  0,   0, 0,
                                        'm', 'e', 't', 'a', 'd', 'a', 't', 'a', ' ', 't', 0, 0};
    // These 13 bytes hold a complete false header, "data" with a size of 8. With no pad byte
    // written after them, the real data chunk stands at an odd offset, so rounding the odd size up
    // without a check would land one byte inside its header.
    const std::vector<uint8_t> oddText = {'I', 'N', 'F', 'O', 'x', 'd', 'a', 't', 'a', 8, 0, 0, 0};
    std::vector<uint8_t> padded = Noise(333);
    padded.push_back(0);
    struct Case {
        const char* What;
        std::vector<std::pair<const char*, std::vector<uint8_t>>> Chunks;
        uint64_t DataStart;
        uint32_t DataSize;
    } cases[] = {
        {"a LIST title \"metadata t\"",
         {{"LIST", title}, {"data", Noise(32000)}},
         12 + 24 + 8 + 24 + 8,
         32000},
        {"an odd LIST without its pad byte",
         {{"LIST", oddText}, {"data", Noise(100)}},
         12 + 24 + 8 + 13 + 8,
         100},
        // The padded chunk's size leaves its pad byte out; an empty data chunk is passed over.
        {"an odd chunk with its pad byte, then empty data",
         {{"junk", padded}, {"data", {}}, {"data", Noise(64)}},
         12 + 24 + 8 + 334 + 8 + 8,
         64},
        {"a fact and a chunk after the data",
         {{"fact", Noise(8)}, {"data", Noise(64)}, {"LIST", title}},
         12 + 24 + 16 + 8,
         64},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "fmt ", Pcm16Mono);
        for (const auto& [id, body] : c.Chunks) {
            // Only the lower-case "junk" body carries its own pad byte, so its header must say 333
            // for 334 bytes written; the other bodies get their true length.
            PutChunk(chunks, id, body, std::string(id) == "junk" ? 333 : -1);
        }
        Layout l = ReadLayoutOf(folder, Riff(chunks));
        ASSERT_TRUE(l.Ok) << c.What;
        EXPECT_EQ(l.State.DataStart, c.DataStart) << c.What;
        EXPECT_EQ(l.State.DataSize, c.DataSize) << c.What;
    }
}

TEST(WavLayout, RefusesWhatCannotBePlayed) {
    TempFolder folder;
    auto withFormat = [](const std::vector<uint8_t>& format) {
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "fmt ", format);
        PutChunk(chunks, "data", Noise(64));
        return Riff(chunks);
    };
    std::vector<uint8_t> notWave = withFormat(Pcm16Mono);
    // Byte 8 is the first letter of "WAVE", after the "RIFF" id and the size, so only the form
    // type is spoiled and the chunks stay valid.
    notWave[8] = 'A';
    std::vector<uint8_t> noData;
    PutChunk(noData, "fmt ", Pcm16Mono);
    PutChunk(noData, "LIST", Noise(50));
    std::vector<uint8_t> lyingList;
    PutChunk(lyingList, "fmt ", Pcm16Mono);
    // The chunk claims 1000000 bytes but has 50. A valid data chunk follows directly, and the file
    // must still be refused: the walk goes by the claimed size and does not look for the next
    // header.
    PutChunk(lyingList, "LIST", Noise(50), 1000000);
    PutChunk(lyingList, "data", Noise(256));
    std::vector<uint8_t> hugeFormat;
    PutChunk(hugeFormat, "fmt ", Pcm16Mono, 0x7FFFFFFF);
    struct Case {
        const char* What;
        std::vector<uint8_t> File;
    } cases[] = {
        {"not WAVE", notWave},
        {"no data chunk", Riff(noData)},
        {"a chunk whose size runs past the end", Riff(lyingList)},
        {"block align above 4096", withFormat(FormatBody(0x11, 1, 8000, 4000, 8196, 4))},
        {"no conversion", withFormat(FormatBody(0x31, 1, 8000, 1625, 65, 0))},
        {"format chunk larger than any", Riff(hugeFormat)},
        {"empty", {}},
        {"header only", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    // Each file has to fail twice, in the layout reader and in the engine's Open, so no other path
    // of opening may accept what ReadLayout turns down.
    for (const Case& c : cases) {
        EXPECT_FALSE(ReadLayoutOf(folder, c.File).Ok) << c.What;
        std::string path = folder.Native("case.wav");
        WriteBytes(path, c.File);
        EnginePlayback playback;
        EXPECT_FALSE(playback.Open(path)) << c.What;
    }
}

// PCM the output plays goes through untouched; compressed formats decode as sox decodes them, across
// output buffers smaller than one ADPCM block's output.
TEST(WavSource, PlaysPcmUnchangedAndConvertsTheRest) {
    struct Case {
        const char* File;
        std::string Expected; // a reference decode, or empty for the file's own data chunk
        uint32_t Bits;
    } cases[] = {
        {"pcm16.wav", "", 16},          {"pcm8.wav", "", 8},
        {"ima.wav", "ima.raw", 16},     {"msadpcm-stereo.wav", "msadpcm-stereo.raw", 16},
        {"mulaw.wav", "mulaw.raw", 16},
    };
    for (const Case& c : cases) {
        EnginePlayback playback;
        ASSERT_TRUE(playback.Open(Fixture(c.File))) << c.File;
        EXPECT_EQ(playback.PlayToEnd(), 0) << c.File;
        // The 8-bit file must reach the output as 8 bits, not widened, while the compressed ones
        // come out as 16.
        EXPECT_EQ(playback.Sink->Format().BitsPerSample, c.Bits) << c.File;
        std::vector<uint8_t> expected;
        if (c.Expected.empty()) {
            TempFolder folder;
            // The parsed layout gives the bounds of the data chunk, so headers and chunks after
            // the data stay out of the expected bytes.
            Layout l = ReadLayoutOf(folder, ReadBytes(Fixture(c.File)));
            std::vector<uint8_t> file = ReadBytes(Fixture(c.File));
            expected.assign(file.begin() + static_cast<ptrdiff_t>(l.State.DataStart),
                            file.begin() + static_cast<ptrdiff_t>(l.State.DataStart + l.State.DataSize));
        } else {
            expected = ReadBytes(Fixture(c.Expected));
        }
        std::vector<uint8_t> pcm = playback.Sink->Pcm();
        ASSERT_EQ(pcm.size(), expected.size()) << c.File;
        // EXPECT_TRUE on the comparison keeps a failure from printing whole buffers of samples.
        EXPECT_TRUE(pcm == expected) << c.File;
    }
}

// The output plays 8 and 16 bits only, so 24-bit PCM is converted instead of being played as noise.
TEST(WavSource, WidePcmIsConvertedToSixteenBits) {
    EnginePlayback playback;
    ASSERT_TRUE(playback.Open(Fixture("pcm24.wav")));
    EXPECT_EQ(playback.Engine->GetDuration(), 1000u);
    EXPECT_EQ(playback.PlayToEnd(), 0);
    EXPECT_EQ(playback.Sink->Format().BitsPerSample, 16u);
    std::vector<uint8_t> reference = ReadBytes(Fixture("pcm16.wav"));
    // Skips the 44 bytes of a plain PCM header: 12 for RIFF, 8 + 16 for the format and 8 for the
    // data header.
    std::vector<int16_t> expected = AsSamples({reference.begin() + 44, reference.end()});
    std::vector<int16_t> pcm = AsSamples(playback.Sink->Pcm());
    ASSERT_EQ(pcm.size(), expected.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        // One step of difference is allowed, since rounding and cutting 24 bits to 16 can differ
        // by that much: 0x0012FF is cut to 0x12 but rounded to 0x13.
        ASSERT_LE(std::abs(pcm[i] - expected[i]), 1) << i;
    }
}

// Runs sox; the tests compare our conversion with its decode of the same file.
void Sox(const std::string& arguments) {
    // -D turns off dithering, which would add random noise to the 16-bit decode and spoil a
    // sample-by-sample comparison.
    ASSERT_EQ(std::system(("sox -D " + arguments).c_str()), 0) << arguments;
}

// Wide formats at rates whose output buffers ask for more than one source piece: every piece must
// start on a whole frame, or everything after the first one plays as noise.
TEST(WavSource, WideFormatsMatchSoxAtEveryRate) {
    struct Case {
        const char* Rate;
        const char* Channels;
        const char* Encoding;
    } cases[] = {
        {"44100", "2", "-e signed -b 24"},         {"44100", "2", "-e signed -b 32"},
        {"44100", "2", "-e floating-point -b 32"}, {"22050", "1", "-e signed -b 24"},
        {"22050", "1", "-e signed -b 32"},         {"22050", "1", "-e floating-point -b 32"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string what = std::string(c.Rate) + " Hz x" + c.Channels + " " + c.Encoding;
        const std::string wav = folder.Native("wide.wav");
        const std::string raw = folder.Native("wide.raw");
        // Generates one second of a sine sweep. A changing signal matters here, because with
        // silence a decoder that lost its frame alignment would still match. The files are
        // overwritten for each case, after the previous case's engine has been destroyed at the
        // end of the loop body.
        Sox(std::string("-n -r ") + c.Rate + " -c " + c.Channels + " " + c.Encoding + " -t wavpcm " + wav +
            " synth 1 sine 300-2500 vol 0.8");
        Sox(wav + " -t raw -e signed -b 16 " + raw);
        EnginePlayback playback;
        ASSERT_TRUE(playback.Open(wav)) << what;
        EXPECT_EQ(playback.PlayToEnd(), 0) << what;
        const std::vector<int16_t> expected = AsSamples(ReadBytes(raw));
        const std::vector<int16_t> pcm = AsSamples(playback.Sink->Pcm());
        ASSERT_EQ(pcm.size(), expected.size()) << what;
        // Mismatches are counted instead of asserted one by one, so a misaligned decode gives a
        // single failure that shows its extent.
        size_t differing = 0;
        for (size_t i = 0; i < pcm.size(); ++i) {
            // sox rounds where the conversion keeps the top 16 bits.
            differing += std::abs(pcm[i] - expected[i]) > 1 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << what;
    }
}

TEST(WavSource, TruncatedDataPlaysToTheRealEnd) {
    TempFolder folder;
    std::vector<uint8_t> data = Noise(3000);
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", Pcm16Mono);
    // The header claims 1000000 bytes where 3000 exist. Unlike an overrunning chunk before the
    // data, this is accepted, with the size cut to what the file holds.
    PutChunk(chunks, "data", data, 1000000);
    std::string path = folder.Native("cut.wav");
    WriteBytes(path, Riff(chunks));
    EnginePlayback playback;
    ASSERT_TRUE(playback.Open(path));
    // 3000 bytes are 1500 mono frames, 187.5 ms at 8000 Hz, which whole-number division makes 187.
    EXPECT_EQ(playback.Engine->GetDuration(), 1500 * 1000u / 8000);
    EXPECT_EQ(playback.PlayToEnd(), 0);
    EXPECT_TRUE(playback.Sink->Pcm() == data);
}

TEST(WavSource, SeekPositionsTheData) {
    TempFolder folder;
    {
        // 10 s of 16-bit stereo at 44100 Hz: 2.5 s is a quarter of the data.
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "fmt ", FormatBody(1, 2, 44100, 176400, 4, 16));
        PutChunk(chunks, "data", std::vector<uint8_t>(176400 * 10));
        std::string path = folder.Native("long.wav");
        WriteBytes(path, Riff(chunks));
        EnginePlayback playback;
        ASSERT_TRUE(playback.Open(path));
        EXPECT_EQ(playback.Engine->TotalFrames.load(), 441000u);
        ASSERT_TRUE(playback.Engine->Seek(2500));
        // Two and a half seconds are 441000 bytes, so the reader must stand at 441044, past the 44
        // header bytes. Nothing is playing, so the seek itself has to move the reader.
        EXPECT_EQ(playback.Engine->Reader.Seek(0, SeekOrigin::Current), 44u + 176400 * 10 / 4);
        EXPECT_EQ(playback.Engine->GetPosition(), 2500u);
    }
    {
        // ADPCM with 1024-byte blocks lands on a block boundary.
        std::vector<uint8_t> chunks;
        PutChunk(chunks, "fmt ", FormatBody(0x11, 1, 44100, 22201, 1024, 4));
        PutChunk(chunks, "data", Noise(1024 * 100));
        std::string path = folder.Native("ima.wav");
        WriteBytes(path, Riff(chunks));
        EnginePlayback playback;
        ASSERT_TRUE(playback.Open(path));
        ASSERT_TRUE(playback.Engine->Seek(1234));
        uint64_t start = 12 + 8 + 18 + 8;
        uint64_t offset = playback.Engine->Reader.Seek(0, SeekOrigin::Current) - start;
        EXPECT_EQ(offset % 1024, 0u);
        // 1234 ms at 22201 bytes a second is byte 27396, which lies in block 26 and is rounded
        // down to 26 * 1024 = 26624. Decoding can start only at a block's beginning, because the
        // block header holds the predictor state.
        EXPECT_EQ(offset, 22201u * 1234 / 1000 / 1024 * 1024);
    }
    {
        // Playing after a seek starts at that sample frame.
        EnginePlayback playback;
        ASSERT_TRUE(playback.Open(Fixture("pcm16.wav")));
        ASSERT_TRUE(playback.Engine->Seek(500));
        EXPECT_EQ(playback.PlayToEnd(), 0);
        std::vector<uint8_t> file = ReadBytes(Fixture("pcm16.wav"));
        // 500 ms falls on frame 5512, rounded down to a whole frame; at two bytes a frame the
        // expected sound starts 11024 bytes after the 44-byte header and runs to the end of the
        // file.
        std::vector<uint8_t> expected(file.begin() + 44 + 5512 * 2, file.end());
        EXPECT_TRUE(playback.Sink->Pcm() == expected);
    }
}

} // namespace
} // namespace zeplo
