// The FFmpeg plug-in against FFmpeg's own decode (ffmpeg -f s16le): files made with ffmpeg in the test.
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "PluginHarness.h"

namespace zeplo::test {
namespace {

class FfmpegPlugin : public ::testing::Test {
protected:
    // Three seconds of a sweep and noise (no two frames alike) at the rate and channels given,
    // encoded by ffmpeg with the options given.
    std::string Encode(const std::string& name, const std::string& source, const std::string& options,
                       const std::string& signal = "sine 220-1760 pinknoise sine 330") {
        const std::string wav = folder_.Native(name + ".wav");
        const std::string file = folder_.Native(name);
        EXPECT_TRUE(RunTool("sox -R -n " + source + " " + wav + " synth 3 " + signal + " vol 0.4"));
        EXPECT_TRUE(RunTool("ffmpeg -v error -y -i " + wav + " " + options + " " + file));
        return file;
    }
    // FFmpeg's decode to 16-bit samples, down-mixed to stereo when there are more channels.
    std::vector<int16_t> Reference(const std::string& file, int32_t sourceChannels) {
        const std::string raw = file + ".raw";
        EXPECT_TRUE(RunTool("ffmpeg -v error -y -i " + file + (sourceChannels > 2 ? " -ac 2" : "") +
                            " -f s16le " + raw));
        return ReadRawSamples(raw);
    }

    TempFolder folder_;
    LoadedPlugin ffmpeg_{"zeplo-ffmpeg"};
};

struct Kind {
    const char* Name;
    const char* Source; // sox's rate, size and channels
    const char* Options;
    int32_t SourceChannels;
    int32_t Rate;
};

// AAC and ALAC in MPEG-4, ADTS, WMA, WavPack; 24-bit ALAC comes out as 16 bits, six channels as two,
// exactly as ffmpeg converts them.
constexpr Kind kKinds[] = {
    {"aac.m4a", "-r 44100 -b 16 -c 2", "-c:a aac -b:a 128k", 2, 44100},
    {"alac.m4a", "-r 44100 -b 16 -c 2", "-c:a alac", 2, 44100},
    {"alac24.m4a", "-r 96000 -b 24 -c 2", "-c:a alac", 2, 96000},
    {"mono.aac", "-r 22050 -b 16 -c 1", "-c:a aac -f adts", 1, 22050},
    {"wma.wma", "-r 44100 -b 16 -c 2", "-c:a wmav2", 2, 44100},
    {"wavpack.wv", "-r 48000 -b 16 -c 2", "-c:a wavpack", 2, 48000},
    {"surround.m4a", "-r 48000 -b 16 -c 6", "-c:a aac", 6, 48000},
};

TEST_F(FfmpegPlugin, DecodesAsFfmpegDoesForEachKind) {
    ASSERT_NE(ffmpeg_.Plugin, nullptr);
    EXPECT_EQ(ffmpeg_.Caps, ZEPLO_CAP_FILES | ZEPLO_CAP_SEEK | ZEPLO_CAP_TAGS);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const std::string file = Encode(kind.Name, kind.Source, kind.Options);
        const std::vector<int16_t> expected = Reference(file, kind.SourceChannels);
        const int32_t channels = std::min(kind.SourceChannels, 2);
        ASSERT_GE(expected.size(), size_t{29} * static_cast<size_t>(kind.Rate * channels) / 10);
        EXPECT_TRUE(ffmpeg_.Supports(file));
        EXPECT_TRUE(ffmpeg_.Lists(file));
        ZeploPluginFormat format{};
        ASSERT_TRUE(ffmpeg_.Open(file, format));
        EXPECT_EQ(format.Channels, channels);
        EXPECT_EQ(format.SampleRate, kind.Rate);
        EXPECT_EQ(format.BitsPerSample, 16);
        EXPECT_NEAR(format.DurationMs, 3000, 120); // ADTS and WMA know their length only roughly
        EXPECT_GT(format.Bitrate, 0);
        ffmpeg_.ExpectDecodeAtEveryBufferSize(expected);
    }
}

// Decoding starts again a little ahead of the target, so the codec's state is whole when it comes:
// ALAC then continues sample for sample. AAC stands noise in for some bands, and its noise after a seek
// is other noise: on these tones the difference stays 40 dB below the signal (a sample off would be
// some 20 dB below).
TEST_F(FfmpegPlugin, SeeksToTheSample) {
    for (const auto& [kind, tolerance] : {std::pair{kKinds[0], 40.0}, std::pair{kKinds[1], 1000.0}}) {
        SCOPED_TRACE(kind.Name);
        const std::string file = Encode(kind.Name, kind.Source, kind.Options, "sine 220-1760 sine 330");
        const std::vector<int16_t> expected = Reference(file, kind.SourceChannels);
        ZeploPluginFormat format{};
        ASSERT_TRUE(ffmpeg_.Open(file, format));
        for (int32_t ms : {1234, 17, 2500, 0}) {
            SCOPED_TRACE(ms);
            ASSERT_EQ(ffmpeg_.Plugin->Seek(ms), ms);
            const std::vector<int16_t> tail = ffmpeg_.DecodeAll(4096);
            const size_t from = static_cast<size_t>(ms) * 44100 / 1000 * 2;
            ASSERT_EQ(tail.size(), expected.size() - from);
            const double below = DifferenceBelowDb(tail.data(), expected.data() + from, tail.size());
            EXPECT_GE(below, tolerance);
        }
        EXPECT_EQ(ffmpeg_.Plugin->Seek(3000), -1);
        EXPECT_EQ(ffmpeg_.Plugin->Seek(-1), -1);
        ffmpeg_.Plugin->CloseFile();
        EXPECT_EQ(ffmpeg_.Plugin->Seek(0), -1);
    }
}

// The container's metadata, read from its header alone for a file that is not open.
TEST_F(FfmpegPlugin, ReadsTheContainersTags) {
    const std::string tags =
        "-metadata title='Ünïcode ♫ Title' -metadata artist='Zeplo Tests' -metadata album='M4A Album' "
        "-metadata genre=Chamber -metadata comment='A note' -metadata date=2019-04-01 -metadata track=4/9";
    for (const char* name : {"tagged.m4a", "tagged.wma", "tagged.wv"}) {
        SCOPED_TRACE(name);
        const std::string file = Encode(name, "-r 44100 -b 16 -c 2", tags);
        ZeploTrackInfo info{};
        ASSERT_TRUE(ffmpeg_.FileTags(file, info));
        EXPECT_EQ(TagText(info.Title), u"Ünïcode ♫ Title");
        EXPECT_EQ(TagText(info.Artist), u"Zeplo Tests");
        EXPECT_EQ(TagText(info.Album), u"M4A Album");
        EXPECT_EQ(TagText(info.Genre), u"Chamber");
        EXPECT_EQ(TagText(info.Comment), u"A note");
        EXPECT_EQ(info.Year, 2019);
        EXPECT_EQ(info.TrackNumber, 4);
        ZeploPluginFormat format{};
        ASSERT_TRUE(ffmpeg_.Open(file, format));
        ZeploTrackInfo open{};
        ASSERT_TRUE(ffmpeg_.Plugin->GetTags(&open));
        EXPECT_EQ(std::memcmp(&open, &info, sizeof(info)), 0);
        ffmpeg_.Plugin->CloseFile();
    }
}

bool LibraryLoaded(const char* name) {
    return dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void* wanted) {
                   return std::strstr(info->dlpi_name, static_cast<const char*>(wanted)) != nullptr ? 1 : 0;
               },
               const_cast<char*>(name)) != 0;
}

// FFmpeg's libraries load with the first file of the plug-in's list, not with the plug-in: every
// engine loads every plug-in, and most never play one of these files. In a process of its own, since
// the libraries stay once loaded.
TEST_F(FfmpegPlugin, LoadsFfmpegOnlyForAFileOfItsList) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string aac = Encode("late.m4a", "-r 44100 -b 16 -c 2", "-c:a aac");
    const std::string mp3 = folder_.Native("other.mp3");
    ASSERT_TRUE(RunTool("ffmpeg -v error -y -i " + folder_.Native("late.m4a.wav") + " " + mp3));
    EXPECT_EXIT(
        {
            ZeploPluginFormat format{};
            ZeploTrackInfo tags{};
            const bool before = LibraryLoaded("libavcodec.so");
            const bool refused =
                !ffmpeg_.Supports(mp3) && !ffmpeg_.Open(mp3, format) && !ffmpeg_.FileTags(mp3, tags);
            const bool untouched = !LibraryLoaded("libavcodec.so");
            const bool opened = ffmpeg_.Open(aac, format) && LibraryLoaded("libavcodec.so");
            std::fprintf(stderr, "loaded at first %d, mp3 refused %d, still unloaded %d, m4a opened %d\n",
                         before, refused, untouched, opened);
            std::exit(!before && refused && untouched && opened ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// What the program or another plug-in plays is left to them, and nothing but the file itself is
// opened: a playlist dressed as an .m4a, naming a file beside it, is refused whole.
TEST_F(FfmpegPlugin, RefusesWhatIsNotItsOwn) {
    const std::string kept = Encode("kept.m4a", "-r 44100 -b 16 -c 2", "-c:a aac");
    ZeploPluginFormat format{};
    ASSERT_TRUE(ffmpeg_.Open(kept, format));
    const std::string wav = folder_.Native("kept.m4a.wav");
    std::vector<std::string> others;
    for (const char* other : {"mp3", "ogg", "flac", "opus"}) {
        others.push_back(folder_.Native(std::string("other.") + other));
        ASSERT_TRUE(RunTool("ffmpeg -v error -y -i " + wav + " " + others.back()));
    }
    others.push_back(wav);
    const std::string playlist = folder_.Native("playlist.m4a");
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nkept.m4a\n#EXT-X-ENDLIST\n";
    others.push_back(playlist);
    others.push_back(folder_.Native("absent.m4a"));
    for (const std::string& other : others) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(ffmpeg_.Supports(other));
        ZeploPluginFormat refused{};
        EXPECT_FALSE(ffmpeg_.Open(other, refused));
        ZeploTrackInfo none{};
        EXPECT_FALSE(ffmpeg_.FileTags(other, none));
    }
    // The open file stayed open.
    EXPECT_TRUE(ffmpeg_.Plugin->StartDecode());
    EXPECT_GE(ffmpeg_.DecodeAll(65536).size(), size_t{3} * 44100 * 2);
    ffmpeg_.Plugin->CloseFile();
    EXPECT_FALSE(ffmpeg_.Plugin->StartDecode());
}

} // namespace
} // namespace zeplo::test
