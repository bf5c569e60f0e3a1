// The Opus plug-in against libopusfile's own decoder, opusdec: files made with opusenc in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PluginHarness.h"

namespace zeplo::test {
namespace {

constexpr int32_t kRate = 48000;

class OpusPlugin : public ::testing::Test {
protected:
    // A three-second source of the given channels (a sweep and noise: no two frames alike), as Opus.
    std::string Encode(const std::string& name, int32_t channels, const std::string& opusencOptions = "") {
        const std::string wav = folder_.Native(name + ".wav");
        const std::string opus = folder_.Native(name + ".opus");
        EXPECT_TRUE(RunTool("sox -R -n -r 48000 -b 16 -c " + std::to_string(channels) + " " + wav +
                            " synth 3 sine 220-1760 pinknoise sine 330 vol 0.4"));
        EXPECT_TRUE(RunTool("opusenc --quiet " + opusencOptions + " " + wav + " " + opus));
        return opus;
    }
    // opusdec's own decode: 48 kHz, undithered, as the plug-in decodes.
    std::vector<int16_t> Reference(const std::string& opus, const std::string& options = "") {
        const std::string raw = opus + ".raw";
        EXPECT_TRUE(RunTool("opusdec --quiet --no-dither --rate 48000 " + options + " " + opus + " " + raw));
        return ReadRawSamples(raw);
    }

    // The bytes of a file as a network stream, through the stream calls the way the engine's stream
    // loop makes them: the first chunk to OpenStream, then a 4096-byte input buffer topped up after
    // each call, which drops what the plug-in consumed, until the stream's end has been read and a
    // call takes all of the input or none of it.
    std::vector<int16_t> DecodeAsStream(const std::vector<uint8_t>& stream, uint32_t bufferBytes) {
        constexpr size_t kInput = 4096;
        std::vector<int16_t> pcm;
        ZeploPluginFormat format{};
        size_t read = std::min(kInput, stream.size());
        if (!opus_.Plugin->OpenStream(stream.data(), static_cast<uint32_t>(read), &format)) {
            return pcm;
        }
        EXPECT_EQ(format.SampleRate, kRate);
        EXPECT_EQ(format.BitsPerSample, 16);
        std::vector<uint8_t> input(kInput);
        std::vector<uint8_t> output(bufferBytes);
        size_t fill = 0;
        for (int guard = 0; guard < 1000000; ++guard) {
            const size_t got = std::min(kInput - fill, stream.size() - read);
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(read), got,
                        input.begin() + static_cast<std::ptrdiff_t>(fill));
            read += got;
            fill += got;
            const bool more = read < stream.size();
            if (fill == 0) {
                break;
            }
            ZeploWaveHeader header{};
            header.Data = output.data();
            header.BufferLength = bufferBytes;
            uint32_t consumed = 0;
            const int32_t result =
                opus_.Plugin->DecodeStream(input.data(), static_cast<uint32_t>(fill), &consumed, &header);
            EXPECT_NE(result, ZEPLO_DECODE_ERROR);
            EXPECT_LE(header.BytesRecorded, bufferBytes);
            EXPECT_EQ(header.BytesRecorded % (2 * format.Channels), 0u);
            LoadedPlugin::Append(pcm, output.data(), header.BytesRecorded);
            consumed = std::min<uint32_t>(consumed, static_cast<uint32_t>(fill));
            if (result != 0 || (!more && (consumed == 0 || consumed == fill))) {
                break;
            }
            std::copy(input.begin() + consumed, input.begin() + static_cast<std::ptrdiff_t>(fill),
                      input.begin());
            fill -= consumed;
        }
        opus_.Plugin->CloseStream();
        return pcm;
    }

    TempFolder folder_;
    LoadedPlugin opus_{"zeplo-opus"};
};

TEST_F(OpusPlugin, DecodesAsOpusdecDoesInEachChannelLayout) {
    ASSERT_NE(opus_.Plugin, nullptr);
    EXPECT_EQ(opus_.Caps, ZEPLO_CAP_FILES | ZEPLO_CAP_STREAMS | ZEPLO_CAP_SEEK | ZEPLO_CAP_TAGS);
    struct Case {
        const char* Name;
        int32_t SourceChannels;
        int32_t Channels;
        const char* OpusdecOptions;
    };
    // Six channels are down-mixed to stereo as opusdec's --force-stereo does.
    for (const Case& c :
         {Case{"mono", 1, 1, ""}, Case{"stereo", 2, 2, ""}, Case{"surround", 6, 2, "--force-stereo"}}) {
        SCOPED_TRACE(c.Name);
        const std::string opus = Encode(c.Name, c.SourceChannels);
        const std::vector<int16_t> expected = Reference(opus, c.OpusdecOptions);
        ASSERT_EQ(expected.size(), size_t{3} * kRate * c.Channels);
        EXPECT_TRUE(opus_.Lists(opus));
        ZeploPluginFormat format{};
        ASSERT_TRUE(opus_.Open(opus, format));
        EXPECT_EQ(format.Channels, c.Channels);
        EXPECT_EQ(format.SampleRate, kRate);
        EXPECT_EQ(format.BitsPerSample, 16);
        EXPECT_EQ(format.DurationMs, 3000);
        EXPECT_GT(format.Bitrate, 0);
        opus_.ExpectDecodeAtEveryBufferSize(expected);
    }
}

TEST_F(OpusPlugin, SeeksToTheSample) {
    const std::string opus = Encode("stereo", 2);
    const std::vector<int16_t> expected = Reference(opus);
    ZeploPluginFormat format{};
    ASSERT_TRUE(opus_.Open(opus, format));
    for (int32_t ms : {1234, 17, 2990}) {
        SCOPED_TRACE(ms);
        ASSERT_EQ(opus_.Plugin->Seek(ms), ms);
        const std::vector<int16_t> tail = opus_.DecodeAll(4096);
        const size_t from = static_cast<size_t>(ms) * kRate / 1000 * 2;
        ASSERT_EQ(tail.size(), expected.size() - from);
        // The decoder starts again 80 ms ahead of the target and has converged on the continuous
        // decode, sample for sample, within half a second; a position off by a sample would not.
        const size_t converged = std::min<size_t>(kRate, tail.size());
        EXPECT_TRUE(std::equal(tail.begin() + static_cast<std::ptrdiff_t>(converged), tail.end(),
                               expected.begin() + static_cast<std::ptrdiff_t>(from + converged)));
    }
    EXPECT_EQ(opus_.Plugin->Seek(3000), -1);
    EXPECT_EQ(opus_.Plugin->Seek(-5), -1);
    opus_.Plugin->CloseFile();
    EXPECT_EQ(opus_.Plugin->Seek(0), -1);
}

TEST_F(OpusPlugin, ReadsOpusTagsAndRefusesOtherFiles) {
    const std::string opus =
        Encode("tagged", 2,
               "--title 'Ünïcode ♫ Title' --artist 'Zeplo Tests' --album 'Opus Album' "
               "--genre Chamber --date 2021-05-01 --tracknumber 7/12 --comment 'COMMENT=A note'");
    ZeploTrackInfo info{};
    ASSERT_TRUE(opus_.FileTags(opus, info));
    EXPECT_EQ(TagText(info.Title), u"Ünïcode ♫ Title");
    EXPECT_EQ(TagText(info.Artist), u"Zeplo Tests");
    EXPECT_EQ(TagText(info.Album), u"Opus Album");
    EXPECT_EQ(TagText(info.Genre), u"Chamber");
    EXPECT_EQ(TagText(info.Comment), u"A note");
    EXPECT_EQ(info.Year, 2021);
    EXPECT_EQ(info.TrackNumber, 7);

    ZeploPluginFormat format{};
    ASSERT_TRUE(opus_.Open(opus, format));
    ZeploTrackInfo open{};
    ASSERT_TRUE(opus_.Plugin->GetTags(&open));
    EXPECT_EQ(std::memcmp(&open, &info, sizeof(info)), 0);

    // Other Ogg streams, other formats and damaged headers are refused, and the open file stays open.
    const std::string vorbis = folder_.Native("tone.ogg");
    ASSERT_TRUE(RunTool("sox -n -r 44100 -c 2 " + vorbis + " synth 1 sine 440"));
    std::vector<uint8_t> bytes = ReadFileBytes(opus);
    bytes.resize(100); // the identification header and part of the comments
    const std::string truncated = folder_.Native("truncated.opus");
    WriteFileBytes(truncated, bytes);
    bytes[29] ^= 0xFF; // inside "OpusHead"
    const std::string damaged = folder_.Native("damaged.opus");
    WriteFileBytes(damaged, bytes);
    // A file cut short still shows the signature; only opening it finds the damage.
    EXPECT_TRUE(opus_.Supports(truncated));
    for (const std::string& other :
         {vorbis, folder_.Native("tagged.wav"), damaged, truncated, folder_.Native("absent.opus")}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(opus_.Supports(other), other == truncated);
        ZeploPluginFormat refused{};
        EXPECT_FALSE(opus_.Open(other, refused));
        ZeploTrackInfo none{};
        EXPECT_FALSE(opus_.FileTags(other, none));
    }
    EXPECT_TRUE(opus_.Plugin->StartDecode());
    EXPECT_EQ(opus_.DecodeAll(65536).size(), size_t{3} * kRate * 2);
    opus_.Plugin->CloseFile();
    EXPECT_FALSE(opus_.Plugin->StartDecode());
}

// Links of one and of two channels: the file decodes as stereo, as opusdec decodes it.
TEST_F(OpusPlugin, ChainedLinksOfOtherChannelCountsPlayAsStereo) {
    const std::string chain = folder_.Native("chain.opus");
    const std::string first = Encode("first", 1, "--serial 1");
    const std::string second = Encode("second", 2, "--serial 2");
    std::vector<uint8_t> bytes = ReadFileBytes(first);
    const std::vector<uint8_t> next = ReadFileBytes(second);
    bytes.insert(bytes.end(), next.begin(), next.end());
    WriteFileBytes(chain, bytes);
    ZeploPluginFormat format{};
    ASSERT_TRUE(opus_.Open(chain, format));
    EXPECT_EQ(format.Channels, 2);
    EXPECT_EQ(format.DurationMs, 6000);
    EXPECT_TRUE(opus_.DecodeAll(8192) == Reference(chain, "--force-stereo"));
    opus_.Plugin->CloseFile();
}

// A station's stream decodes to the samples of the file it sends, to its last one, whatever the
// engine's buffer: a new link (the next track) brings its own headers.
TEST_F(OpusPlugin, StreamsDecodeAsTheFileDoes) {
    const std::string chain = folder_.Native("chain.opus");
    std::vector<uint8_t> bytes = ReadFileBytes(Encode("first", 2, "--serial 1 --max-delay 250"));
    const std::vector<uint8_t> second = ReadFileBytes(Encode("second", 2, "--serial 2"));
    bytes.insert(bytes.end(), second.begin(), second.end());
    WriteFileBytes(chain, bytes);
    const std::vector<int16_t> expected = Reference(chain);
    ASSERT_EQ(expected.size(), size_t{6} * kRate * 2);
    for (uint32_t bufferBytes : {19200u, 1000u}) {
        EXPECT_TRUE(DecodeAsStream(bytes, bufferBytes) == expected) << bufferBytes;
    }
    const std::string mono = Encode("mono", 1);
    EXPECT_TRUE(DecodeAsStream(ReadFileBytes(mono), 4096) == Reference(mono));
}

TEST_F(OpusPlugin, StreamsOfOtherKindsAreNotTaken) {
    const std::string vorbis = folder_.Native("tone.ogg");
    ASSERT_TRUE(RunTool("sox -n -r 44100 -c 2 " + vorbis + " synth 1 sine 440"));
    const std::vector<uint8_t> surround = ReadFileBytes(Encode("surround", 6));
    const std::vector<uint8_t> noise(4096, 0x5A);
    for (const std::vector<uint8_t>& stream : {ReadFileBytes(vorbis), surround, noise}) {
        ZeploPluginFormat format{};
        EXPECT_FALSE(opus_.Plugin->OpenStream(stream.data(), static_cast<uint32_t>(stream.size()), &format));
    }
}

} // namespace
} // namespace zeplo::test
