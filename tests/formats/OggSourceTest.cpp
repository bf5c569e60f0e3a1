/*
 * Checks Ogg Vorbis playback, seeking, tag reading and the refusal of unusable files, with a
 * separate Tremor decode as the yardstick. The playback tests open a file through the engine, play
 * it into a sink that keeps the PCM, and hold that against what DecodeDirectly returns. The sink
 * is read after PlayToEnd, because it holds the whole result only then. Comment parsing is tested
 * apart from playback, on arrays built in memory. Input is the fixture tone.ogg, cut or altered
 * copies of files, and noise made by sox, which has to be installed.
 */
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/OggSource.h"
#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

// Tremor on its own, the way any program would decode the file.
struct DirectDecode {
    std::vector<uint8_t> Pcm;
    // Stays -1 when no seek was asked for, since 0 is itself a valid sample to seek to.
    int64_t SeekPosition = -1;
};

DirectDecode DecodeDirectly(const std::string& path, int64_t seekSample = -1) {
    DirectDecode result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    OggVorbis_File vorbis;
    EXPECT_EQ(ov_open(file, &vorbis, nullptr, 0), 0);
    if (seekSample >= 0) {
        EXPECT_EQ(ov_pcm_seek(&vorbis, seekSample), 0);
        // Read before the first ov_read, which would move the position on.
        result.SeekPosition = ov_pcm_tell(&vorbis);
    }
    char buffer[4096];
    int stream = 0;
    long got;
    // ov_read returns 0 at the end and a negative value for a gap in the data. Both end the loop,
    // so the result is complete only for an undamaged file.
    while ((got = ov_read(&vorbis, buffer, sizeof(buffer), &stream)) > 0) {
        result.Pcm.insert(result.Pcm.end(), buffer, buffer + got);
    }
    // Closes the FILE as well: a successful ov_open took it over, so an fclose here would close it
    // twice.
    ov_clear(&vorbis);
    return result;
}

TEST(OggSource, DecodesThroughTheEngineAsTremorDoes) {
    EnginePlayback playback;
    ASSERT_TRUE(playback.Open(Fixture("tone.ogg")));
    EXPECT_EQ(playback.Engine->Kind, FormatKind::OggVorbis);
    EXPECT_EQ(playback.Engine->Format.Channels, 2);
    EXPECT_EQ(playback.Engine->Format.SampleRate, 22050);
    // 6 s at 22050 frames per second make 132300 frames, or 6000 ms.
    EXPECT_EQ(playback.Engine->TotalFrames.load(), 6u * 22050);
    EXPECT_EQ(playback.Engine->GetDuration(), 6000u);
    EXPECT_EQ(playback.PlayToEnd(), 0);
    std::vector<uint8_t> expected = DecodeDirectly(Fixture("tone.ogg")).Pcm;
    std::vector<uint8_t> pcm = playback.Sink->Pcm();
    // The sizes come first so that a length mismatch is reported in numbers; the comparison below
    // yields just true or false and does not print the PCM.
    ASSERT_EQ(pcm.size(), expected.size());
    EXPECT_TRUE(pcm == expected);
}

// A seek lands on its very sample, as Tremor's exact seek does, and playback goes on from there.
TEST(OggSource, SeekLandsOnTheSampleAsTremorsExactSeekDoes) {
    EnginePlayback playback;
    ASSERT_TRUE(playback.Open(Fixture("tone.ogg")));
    ASSERT_TRUE(playback.Engine->Seek(1000));
    // The engine seeks in milliseconds and Tremor in samples: 1000 ms * 22050 / 1000 = sample
    // 22050.
    DirectDecode expected = DecodeDirectly(Fixture("tone.ogg"), 22050);
    EXPECT_EQ(expected.SeekPosition, 22050);
    EXPECT_EQ(playback.Engine->PositionBase.load(), 22050u);
    EXPECT_EQ(playback.Engine->GetPosition(), 1000u);
    EXPECT_EQ(playback.PlayToEnd(), 0);
    EXPECT_TRUE(playback.Sink->Pcm() == expected.Pcm);
}

TEST(OggSource, CommentsFillTheTrackInfo) {
    EnginePlayback playback;
    ASSERT_TRUE(playback.Open(Fixture("tone.ogg")));
    // Both start zeroed because memcmp also compares what lies behind the end of each text, where
    // leftover bytes would make equal tags differ.
    TrackInfo first{};
    TrackInfo second{};
    ASSERT_TRUE(playback.Engine->GetFileInfo(first));
    ASSERT_TRUE(playback.Engine->GetFileInfo(second));
    EXPECT_EQ(std::memcmp(&first, &second, sizeof(TrackInfo)), 0);
    EXPECT_EQ(std::u16string(first.Title), u"Ogg Tone"); // written with a lower-case key
    EXPECT_EQ(std::u16string(first.Artist), u"Zeplo Tests");
    EXPECT_EQ(std::u16string(first.Album), u"Fixtures");
    EXPECT_EQ(std::u16string(first.Genre), u"Test");
    EXPECT_EQ(first.Year, 2007);
    EXPECT_EQ(first.TrackNumber, 5);

    // Reading by path must give the same bytes as reading from the open file.
    TrackInfo byPath{};
    ASSERT_TRUE(playback.Engine->GetFileInfoForPath(WidePath(Fixture("tone.ogg")), byPath));
    EXPECT_EQ(std::memcmp(&first, &byPath, sizeof(TrackInfo)), 0);
}

TEST(OggSource, ParseCommentsRules) {
    std::string longValue(80, 'x');
    // One rule per entry: keys match in either case, an entry without '=' is passed over, the
    // later of two ARTIST entries wins, and an empty value gives an empty text. TITLEX stands
    // behind title so that a match on the first letters alone would overwrite "Foo".
    std::vector<std::string> texts = {
        "title=Foo",          "no equals sign",         "ARTIST=First", "Artist=Second",
        "ALBUM=" + longValue, "GENRE=\xF0\x9F\x8E\xB5", "COMMENT=",     "DATE=1999",
        "TRACKNUMBER=xyz",    "TITLEX=ignored",
    };
    // These pointers lead into the strings of texts, which must stay unchanged until ParseComments
    // has returned. The lengths go along separately, as Vorbis comments are counted and not
    // zero-terminated.
    std::vector<char*> comments;
    std::vector<int> lengths;
    for (std::string& text : texts) {
        comments.push_back(text.data());
        lengths.push_back(static_cast<int>(text.size()));
    }
    OggComments slots{};
    OggSource::ParseComments(comments.data(), lengths.data(), static_cast<int32_t>(comments.size()), &slots);
    EXPECT_EQ(std::u16string(slots.Title), u"Foo");
    EXPECT_EQ(std::u16string(slots.Artist), u"Second");
    // The 80 characters are cut to 63.
    EXPECT_EQ(std::u16string(slots.Album), std::u16string(63, u'x'));
    // Four UTF-8 bytes become one surrogate pair, so two char16_t.
    EXPECT_EQ(std::u16string(slots.Genre), u"\U0001F3B5");
    EXPECT_EQ(std::u16string(slots.Comment), u"");

    TrackInfo info{};
    OggSource::CommentsToTrackInfo(slots, info);
    EXPECT_EQ(info.Year, 1999);
    // A track number that is no number counts as 0 and does not make the conversion fail.
    EXPECT_EQ(info.TrackNumber, 0);
    EXPECT_EQ(std::u16string(info.Title), u"Foo");
}

// Writes 60 s of noise as Ogg Vorbis with sox: about a quarter of a second per page at 44.1 kHz stereo.
void SoxOgg(const std::string& path, const std::string& options) {
    // -R makes sox seed its noise the same way on each run, and -D turns dithering off, so the
    // files do not vary between runs.
    ASSERT_EQ(
        std::system(("sox -D -R -n " + options + " -C 6 " + path + " synth 60 pinknoise vol 0.5").c_str()),
        0);
}

// A damaged page costs only the audio it held: playback goes on behind it and ends normally.
TEST(OggSource, DamagedPageIsSkipped) {
    TempFolder folder;
    const std::string clean = folder.Native("clean.ogg");
    SoxOgg(clean, "-r 44100 -c 2");
    std::vector<uint8_t> bytes = ReadBytes(clean);
    // XOR with a nonzero value changes each of the 400 bytes, so the checksum of the page no
    // longer fits and the page is dropped. The middle of the file is far from the headers, which
    // have to stay readable.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 400; ++i) {
        bytes[i] ^= 0x5A;
    }
    const std::string path = folder.Native("damaged.ogg");
    WriteBytes(path, bytes);
    EnginePlayback playback;
    ASSERT_TRUE(playback.Open(path));
    EXPECT_EQ(playback.PlayToEnd(), 0);
    const size_t played = playback.Sink->Pcm().size();
    // Measured on the clean file, because DecodeDirectly would stop at the gap in the damaged one.
    const size_t whole = DecodeDirectly(clean).Pcm.size();
    EXPECT_LE(played, whole);
    EXPECT_GT(played, whole - 44100 * 4 * 3 / 4); // less than three quarters of a second lost
}

TEST(OggSource, RefusesWhatIsNotVorbis) {
    TempFolder folder;
    std::vector<uint8_t> bytes = ReadBytes(Fixture("tone.ogg"));
    struct Case {
        const char* What;
        std::vector<uint8_t> File;
    } cases[] = {
        {"empty", {}},
        {"cut inside the headers", {bytes.begin(), bytes.begin() + 60}},
        {"not Ogg", std::vector<uint8_t>(5000, 0x41)},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, and the probe, the open and the tag reader must all
        // turn it down.
        std::string path = folder.Native("bad.ogg");
        WriteBytes(path, c.File);
        EXPECT_FALSE(OggSource::Probe(WidePath(path))) << c.What;
        EnginePlayback playback;
        EXPECT_FALSE(playback.Open(path)) << c.What;
        TrackInfo info{};
        EXPECT_FALSE(OggSource::ReadFileTags(WidePath(path), info)) << c.What;
    }
    // The headers alone are Vorbis but hold no samples: the open refuses a length of 0.
    std::string headers = folder.Native("headers.ogg");
    // The first page is 58 bytes long (27 of header, 1 segment length, 30 of identification
    // packet), so the second "OggS" stands at 58. A search from 60 passes both and finds the
    // third.
    size_t audio = std::string(bytes.begin(), bytes.end()).find("OggS", 60); // the first audio page
    WriteBytes(headers, {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(audio)});
    EXPECT_TRUE(OggSource::Probe(WidePath(headers)));
    EnginePlayback playback;
    EXPECT_FALSE(playback.Open(headers));
    EXPECT_EQ(playback.Engine->Kind, FormatKind::None);

    // More channels than the output plays: refused at open, not at play.
    std::string surround = folder.Native("surround.ogg");
    SoxOgg(surround, "-r 8000 -c 3");
    // Three channels are still Vorbis, so the probe accepts what the open then refuses.
    EXPECT_TRUE(OggSource::Probe(WidePath(surround)));
    EXPECT_FALSE(playback.Open(surround));
    EXPECT_EQ(playback.Engine->Kind, FormatKind::None);

    EXPECT_FALSE(OggSource::Probe(u""));
    EXPECT_FALSE(OggSource::Probe(WidePath(folder.Native("absent.ogg"))));
}

} // namespace
} // namespace zeplo
