/*
 * Runs audio through AcmStream and checks the 16-bit PCM that comes out. A WAV fixture is split
 * into its format and data chunks; SuggestFormat derives a target from the format chunk, Open
 * takes both, and the data chunk is then converted in pieces through one small output buffer. The
 * order matters, since Open needs the target that SuggestFormat fills in. Other tests cover
 * clipping, refused formats and the output a stream holds back between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/acm/AcmStream.h"

namespace zeplo {
namespace {

// A file that cannot be opened gives an empty vector, so a missing fixture shows up later as a
// failed format or size check.
std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/audio/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is widened to unsigned before the shift, because 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The format and data chunks of a well-formed fixture.
struct Chunks {
    std::vector<uint8_t> Format;
    std::vector<uint8_t> Data;
};

Chunks SplitWave(const std::vector<uint8_t>& file) {
    Chunks chunks;
    // The first chunk follows the 12 bytes of RIFF tag, size and WAVE tag. The loop needs a whole
    // 8-byte chunk header to go on, so a shorter rest is ignored.
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = Le32(&file[at + 4]);
        auto body = file.begin() + static_cast<ptrdiff_t>(at + 8);
        // A chunk that claims more bytes than the file has is cut at the end of the file.
        size_t end = std::min(file.size(), at + 8 + size);
        if (std::memcmp(&file[at], "fmt ", 4) == 0) {
            chunks.Format.assign(body, file.begin() + static_cast<ptrdiff_t>(end));
        } else if (std::memcmp(&file[at], "data", 4) == 0) {
            chunks.Data.assign(body, file.begin() + static_cast<ptrdiff_t>(end));
        }
        // RIFF chunks start at even offsets: a 5-byte chunk at 12 is followed by one at 12 + 8 + 5
        // + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// Converts everything through an open stream in pieces as the WAV module asks for them.
std::vector<int16_t> ConvertAll(AcmStream& stream, const std::vector<uint8_t>& data, uint32_t outputBytes,
                                uint32_t frameBytes = 2) {
    std::vector<int16_t> pcm;
    std::vector<uint8_t> buffer(outputBytes);
    size_t read = 0;
    while (true) {
        // Near the end of the data the piece shrinks to what is left. The position then moves on
        // by this amount, not by SourceUsed, so Convert is counted on to take the whole piece.
        uint32_t want = std::min<uint64_t>(stream.SourceSizeFor(outputBytes), data.size() - read);
        // With the input used up, the loop still calls Convert with zero source bytes until the
        // held-back output has been drained.
        if (want == 0 && !stream.HasPendingOutput()) {
            break;
        }
        AcmStreamHeader header{data.data() + read, want, 0, buffer.data(), outputBytes, 0};
        EXPECT_TRUE(stream.Convert(&header));
        read += want;
        EXPECT_EQ(header.DestinationUsed % frameBytes, 0u); // never half a frame
        const int16_t* samples = reinterpret_cast<const int16_t*>(buffer.data());
        pcm.insert(pcm.end(), samples, samples + header.DestinationUsed / 2);
        // Ends the loop when a call yields nothing, as a leftover too short to decode may do;
        // otherwise it could spin on output that never comes.
        if (header.DestinationUsed == 0) {
            break;
        }
    }
    return pcm;
}

// EXPECT_ is used here because gtest's ASSERT_ macros return without a value, which a function
// returning a vector cannot do.
std::vector<int16_t> Decode(const std::string& name, uint32_t outputBytes) {
    Chunks chunks = SplitWave(ReadFile(name));
    WaveFormatEx target;
    EXPECT_TRUE(AcmStream::SuggestFormat(chunks.Format, &target)) << name;
    EXPECT_EQ(target.FormatTag, kWaveFormatPcm);
    EXPECT_EQ(target.BitsPerSample, 16);
    AcmStream stream;
    EXPECT_TRUE(stream.Open(chunks.Format, target)) << name;
    return ConvertAll(stream, chunks.Data, outputBytes, target.BlockAlign);
}

// The .raw files are bare 16-bit samples without a header, so the bytes are copied over as they
// are.
std::vector<int16_t> Reference(const std::string& name) {
    std::vector<uint8_t> bytes = ReadFile(name);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// sox's own decode of each file; the output sizes include one smaller than an ADPCM block, so
// output held back between conversions is covered, and one that is not a whole number of frames.
TEST(AcmStream, CompressedFilesDecodeLikeTheReferenceDecoder) {
    for (const char* name : {"alaw", "mulaw", "ima", "msadpcm", "ima-stereo", "msadpcm-stereo"}) {
        std::vector<int16_t> expected = Reference(std::string(name) + ".raw");
        // With 1003 bytes of room a mono stream can deliver at most 1002 and a stereo one at most
        // 1000, since ConvertAll insists on whole frames.
        for (uint32_t outputBytes : {4096u, 1000u, 16384u, 1003u}) {
            std::vector<int16_t> decoded = Decode(std::string(name) + ".wav", outputBytes);
            ASSERT_EQ(decoded.size(), expected.size()) << name << " " << outputBytes;
            EXPECT_TRUE(decoded == expected) << name << " " << outputBytes;
        }
    }
}

// Wider PCM and float reduce to 16 bits within one step of sox's rounded 16-bit file.
TEST(AcmStream, WideAndFloatFormatsReduceToSixteenBits) {
    Chunks pcm16 = SplitWave(ReadFile("pcm16.wav"));
    std::vector<int16_t> expected(pcm16.Data.size() / 2);
    std::memcpy(expected.data(), pcm16.Data.data(), pcm16.Data.size());
    for (const char* name :
         {"pcm8.wav", "pcm24.wav", "pcm32.wav", "extensible24.wav", "float32.wav", "float64.wav"}) {
        std::vector<int16_t> decoded = Decode(name, 4096);
        ASSERT_EQ(decoded.size(), expected.size()) << name;
        // One step of 8-bit audio is 256 steps of 16-bit audio, so pcm8 may be off by that much.
        int32_t tolerance = std::string(name) == "pcm8.wav" ? 256 : 1;
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_LE(std::abs(decoded[i] - expected[i]), tolerance) << name << " sample " << i;
        }
    }
}

// Builds a format chunk for 8000 samples a second whose byte rate follows from blockAlign; the
// other values go in unchecked, so a test can make them contradict each other.
std::vector<uint8_t> FormatChunk(uint16_t tag, uint16_t channels, uint16_t blockAlign, uint16_t bits) {
    WaveFormatEx format{tag, channels, 8000, 8000u * blockAlign, blockAlign, bits, 0};
    std::vector<uint8_t> bytes(sizeof(format));
    std::memcpy(bytes.data(), &format, sizeof(format));
    return bytes;
}

TEST(AcmStream, FloatSaturatesAndSilencesNotANumber) {
    std::vector<uint8_t> chunk = FormatChunk(kWaveFormatIeeeFloat, 1, 4, 32);
    WaveFormatEx target;
    ASSERT_TRUE(AcmStream::SuggestFormat(chunk, &target));
    AcmStream stream;
    ASSERT_TRUE(stream.Open(chunk, target));
    const float input[] = {2.0f, -2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0f};
    std::vector<uint8_t> data(sizeof(input));
    std::memcpy(data.data(), input, sizeof(input));
    // Full scale is 32768, so 0.5 gives 16384, while 1.0 would give 32768 and is clipped to 32767.
    // The negative side does reach -32768.
    EXPECT_EQ(ConvertAll(stream, data, 64), (std::vector<int16_t>{32767, -32768, 16384, 0, -32768, 32767}));
}

TEST(AcmStream, RefusesWhatItCannotConvert) {
    struct Case {
        const char* What;
        std::vector<uint8_t> Chunk;
    };
    std::vector<uint8_t> extensibleUnknown = ReadFile("extensible24.wav");
    Chunks chunks = SplitWave(extensibleUnknown);
    // In an extensible format chunk the GUID starts at offset 24 with the format tag. Offset 30
    // lies past the tag, so the tag still reads as a known one and only the rest of the GUID is
    // foreign.
    chunks.Format[18 + 8 + 4] ^= 0xFF; // break the GUID tail
    // Most rows break one rule. Mono A-law has one byte per frame, so a block align of 2
    // contradicts it; a 4-byte mono IMA block has room for its header but for no samples.
    const Case cases[] = {
        {"too short", std::vector<uint8_t>(14, 0)},
        {"unknown tag", FormatChunk(0x0031, 1, 65, 0)},
        {"three channels", FormatChunk(kWaveFormatPcm, 3, 6, 16)},
        {"no channels", FormatChunk(kWaveFormatPcm, 0, 2, 16)},
        {"12-bit container", FormatChunk(kWaveFormatPcm, 1, 2, 12)},
        {"block align lies", FormatChunk(kWaveFormatALaw, 1, 2, 8)},
        {"IMA without a data group", FormatChunk(kWaveFormatImaAdpcm, 1, 4, 4)},
        {"extensible with a foreign GUID", chunks.Format},
    };
    for (const Case& c : cases) {
        WaveFormatEx target;
        EXPECT_FALSE(AcmStream::SuggestFormat(c.Chunk, &target)) << c.What;
        AcmStream stream;
        EXPECT_FALSE(stream.Open(c.Chunk, WaveFormatEx{})) << c.What;
    }
}

// One block decodes to 505 * 2 = 1010 bytes. SourceSizeFor(4096) rounds 4096 / 1010 down to 4
// blocks, and 100 bytes, less than a block's worth, still asks for one so that the stream can
// advance.
TEST(AcmStream, ResetDropsHeldBackOutputAndSizesAreWholeBlocks) {
    Chunks chunks = SplitWave(ReadFile("ima.wav"));
    WaveFormatEx target;
    ASSERT_TRUE(AcmStream::SuggestFormat(chunks.Format, &target));
    AcmStream stream;
    ASSERT_TRUE(stream.Open(chunks.Format, target));
    // 256-byte blocks of 505 samples: 4096 output bytes take 4 blocks, 100 bytes still one.
    EXPECT_EQ(stream.SourceSizeFor(4096), 4u * 256);
    EXPECT_EQ(stream.SourceSizeFor(100), 256u);
    std::vector<uint8_t> out(100);
    AcmStreamHeader header{chunks.Data.data(), 256, 0, out.data(), 100, 0};
    ASSERT_TRUE(stream.Convert(&header));
    EXPECT_EQ(header.SourceUsed, 256u);
    EXPECT_EQ(header.DestinationUsed, 100u);
    EXPECT_TRUE(stream.HasPendingOutput());
    // The 1010 - 100 = 910 bytes held back already cover the next 100, so no source is asked for
    // until Reset throws them away.
    EXPECT_EQ(stream.SourceSizeFor(100), 0u);
    stream.Reset();
    EXPECT_FALSE(stream.HasPendingOutput());
    EXPECT_EQ(stream.SourceSizeFor(100), 256u);
}

} // namespace
} // namespace zeplo
