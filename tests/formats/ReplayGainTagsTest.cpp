// ReplayGain values from the tags of each format, in files made by the tools that write them: ffmpeg
// (ID3v2 TXXX, FLAC and Vorbis comments), opusenc (R128 comments) and, for the iTunes freeform items
// that ffmpeg does not write, an item added to an ffmpeg-made .m4a here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/ReplayGainTags.h"
#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

// True only for exit status 0. A tool that is not installed gives false too, so the tests that
// assert on this fail without it and are not skipped.
bool RunTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
    // The bytes are widened before the shift: as plain uint8_t they would become int, and a high
    // byte shifted by 24 could reach the sign bit. The caller makes sure that four bytes are
    // there.
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void PutBig32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // Shifts by 24, 16, 8 and 0, so the highest byte comes first.
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

std::vector<uint8_t> Atom(const char* type, const std::string& body) {
    // An atom's size counts its own 8 bytes of size and type. The "mean" atom below has 4 bytes of
    // flags and 16 of text, so it says 28.
    const auto size = static_cast<uint32_t>(8 + body.size());
    std::string atom = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                        static_cast<char>(size >> 8), static_cast<char>(size)};
    atom += std::string(type, 4) + body;
    return {atom.begin(), atom.end()};
}

// A "----" item (com.apple.iTunes, name, UTF-8 value) appended to the item list of an MPEG-4 file
// whose moov atom comes last, as ffmpeg writes it; the sizes of the atoms around it grow with it.
bool AddFreeform(const std::string& path, const std::string& name, const std::string& value) {
    std::vector<uint8_t> file = ReadBytes(path);
    std::vector<size_t> parents;
    size_t at = 0;
    size_t end = file.size();
    // Walks down one level per name. After a match, at and end enclose just the content of that
    // atom, so the next name is looked for only inside it; after the last one, end is the end of
    // ilst.
    for (const char* type : {"moov", "udta", "meta", "ilst"}) {
        bool found = false;
        while (at + 8 <= end) {
            const uint32_t size = Big32(file, at);
            // A size below 8 cannot cover the atom's own header, and 0 would keep the loop in
            // place. This also turns down the special sizes 0 (up to the end of the file) and 1
            // (64-bit size), which are not handled here.
            if (size < 8 || at + size > end) {
                return false;
            }
            if (std::equal(type, type + 4, file.begin() + static_cast<std::ptrdiff_t>(at) + 4)) {
                parents.push_back(at);
                end = at + size;
                at += std::string(type) == "meta" ? 12 : 8; // meta has a version and flags word
                found = true;
                break;
            }
            at += size;
        }
        if (!found) {
            return false;
        }
    }
    const std::string versionAndFlags(4, '\0');
    // The length is given because the text starts with a zero byte and would otherwise come out
    // empty. The first word, 1, marks the value as UTF-8.
    const std::string utf8AndLocale("\0\0\0\1\0\0\0\0", 8);
    auto text = [](const std::vector<uint8_t>& atom) { return std::string(atom.begin(), atom.end()); };
    const std::vector<uint8_t> item = Atom("----", text(Atom("mean", versionAndFlags + "com.apple.iTunes")) +
                                                       text(Atom("name", versionAndFlags + name)) +
                                                       text(Atom("data", utf8AndLocale + value)));
    // With moov last, the audio data lies in front of this point and does not move, so the chunk
    // offsets stored in moov remain right. The positions in parents lie in front of it too and
    // stay valid.
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(end), item.begin(), item.end());
    for (size_t parent : parents) {
        // All four enclosing atoms, ilst included, grow by the whole item. For
        // replaygain_track_gain with "-6.00 dB" that is 8 + 28 + 33 + 24 = 93 bytes.
        PutBig32(file, parent, Big32(file, parent) + static_cast<uint32_t>(item.size()));
    }
    WriteBytes(path, file);
    return true;
}

// Gives each test a short untagged WAV file, from which ffmpeg and opusenc make the tagged ones.
class ReplayGainTagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        wav_ = folder_.Native("tone.wav");
        ASSERT_TRUE(RunTool("sox -n -r 44100 -c 2 -b 16 " + wav_ + " synth 0.5 sine 440"));
    }
    ReplayGainTags Read(const std::string& name) {
        return ReadReplayGainTags(WidePath(folder_.Native(name)));
    }
    std::string Path(const std::string& name) { return folder_.Native(name); }

    TempFolder folder_;
    std::string wav_;
};

TEST_F(ReplayGainTagsTest, EachFormatsTagsGiveTheTrackAndAlbumValues) {
    const std::string tags =
        "-metadata REPLAYGAIN_TRACK_GAIN='-6.00 dB' -metadata REPLAYGAIN_TRACK_PEAK=0.5 "
        "-metadata REPLAYGAIN_ALBUM_GAIN='+3.25 dB' -metadata REPLAYGAIN_ALBUM_PEAK=0.988831";
    // ffmpeg chooses the format by the file extension, so one command line covers three kinds of
    // tags.
    for (const char* name : {"tags.mp3", "tags.flac", "tags.ogg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(RunTool("ffmpeg -v error -y -i " + wav_ + " " + tags + " " + Path(name)));
        const ReplayGainTags gain = Read(name);
        // Compared exactly: the reader has to cope with the "dB" unit and the leading plus sign
        // and arrive at the same double as the literal.
        EXPECT_EQ(gain.TrackGainDb, -6.0);
        EXPECT_EQ(gain.TrackPeak, 0.5);
        EXPECT_EQ(gain.AlbumGainDb, 3.25);
        EXPECT_EQ(gain.AlbumPeak, 0.988831);
    }

    // -1536/256 = -6 dB towards -23 LUFS, so -1 dB towards ReplayGain's -18 LUFS.
    ASSERT_TRUE(RunTool("opusenc --quiet --comment R128_TRACK_GAIN=-1536 --comment R128_ALBUM_GAIN=512 " +
                        wav_ + " " + Path("r128.opus")));
    const ReplayGainTags opus = Read("r128.opus");
    EXPECT_EQ(opus.TrackGainDb, -1.0);
    // 512/256 = 2 dB, and the 5 dB between the two reference levels make it 7. No peak was
    // written, so none may be reported.
    EXPECT_EQ(opus.AlbumGainDb, 7.0);
    EXPECT_FALSE(opus.TrackPeak.has_value());

    ASSERT_TRUE(RunTool("ffmpeg -v error -y -i " + wav_ + " -c:a aac " + Path("tags.m4a")));
    ASSERT_TRUE(AddFreeform(Path("tags.m4a"), "replaygain_track_gain", "-6.00 dB"));
    // The second item goes behind the first, which works only because the first call corrected the
    // atom sizes.
    ASSERT_TRUE(AddFreeform(Path("tags.m4a"), "replaygain_track_peak", "0.500000"));
    const ReplayGainTags mp4 = Read("tags.m4a");
    EXPECT_EQ(mp4.TrackGainDb, -6.0);
    EXPECT_EQ(mp4.TrackPeak, 0.5);
    EXPECT_FALSE(mp4.AlbumGainDb.has_value());
}

TEST_F(ReplayGainTagsTest, ValuesThatAreNotNumbersInRangeAreLeftOut) {
    // One bad value per field: a word, a negative peak, a gain far out of range and a peak of 0.
    ASSERT_TRUE(RunTool("ffmpeg -v error -y -i " + wav_ +
                        " -metadata REPLAYGAIN_TRACK_GAIN=loud -metadata REPLAYGAIN_TRACK_PEAK=-1 "
                        "-metadata REPLAYGAIN_ALBUM_GAIN='-200 dB' -metadata REPLAYGAIN_ALBUM_PEAK=0 " +
                        Path("bad.flac")));
    const ReplayGainTags gain = Read("bad.flac");
    // This tests whether a value is present, not what it is, so a wrongly reported 0 would fail as
    // well.
    EXPECT_FALSE(gain.TrackGainDb || gain.TrackPeak || gain.AlbumGainDb || gain.AlbumPeak);
    // A file without tags and a missing file both give an empty result.
    for (const std::string& none : {wav_, Path("absent.mp3")}) {
        const ReplayGainTags empty = ReadReplayGainTags(WidePath(none));
        EXPECT_FALSE(empty.TrackGainDb || empty.AlbumGainDb) << none;
    }
}

} // namespace
} // namespace zeplo
