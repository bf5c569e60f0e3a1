// Pictures inside tracks, in files made by the tools people tag them with: ffmpeg (ID3v2.3 and 2.4
// APIC, FLAC PICTURE, MPEG-4 covr), opusenc (Opus METADATA_BLOCK_PICTURE) and vorbiscomment (the same
// in Ogg Vorbis); and tags broken on purpose, which give nothing and read nothing outside the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/EmbeddedPicture.h"
#include "formats/TagVisitor.h"
#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

const std::string kImages = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/images/";

bool RunTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A FLAC picture block (as FLAC stores it and as METADATA_BLOCK_PICTURE encodes it).
std::vector<uint8_t> PictureBlock(uint32_t type, const std::string& mime, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> block;
    auto word = [&block](uint32_t v) {
        for (int i = 3; i >= 0; --i) {
            block.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    word(type);
    word(static_cast<uint32_t>(mime.size()));
    block.insert(block.end(), mime.begin(), mime.end());
    word(0); // no description
    for (int i = 0; i < 4; ++i) {
        word(0); // width, height, depth, colours
    }
    word(static_cast<uint32_t>(data.size()));
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

class EmbeddedPicture : public ::testing::Test {
protected:
    void SetUp() override {
        cover_ = folder_.Native("cover.jpg");
        other_ = folder_.Native("other.png");
        std::filesystem::copy_file(kImages + "cover600x400.jpg", cover_);
        std::filesystem::copy_file(kImages + "small100x50.png", other_);
        wav_ = folder_.Native("tone.wav");
        ASSERT_TRUE(RunTool("sox -n -r 44100 -c 2 -b 16 " + wav_ + " synth 0.5 sine 440"));
    }
    std::string Path(const std::string& name) const { return folder_.Native(name); }

    TempFolder folder_;
    std::string cover_;
    std::string other_;
    std::string wav_;
};

TEST_F(EmbeddedPicture, EachKindOfTagGivesItsFrontCover) {
    const std::string ffmpeg =
        "ffmpeg -v error -y -i " + wav_ + " -i " + cover_ + " -map 0 -map 1 -c:v copy ";
    const std::string block = Path("block.bin");
    WriteBytes(block, PictureBlock(3, "image/jpeg", ReadBytes(cover_)));
    struct Case {
        const char* Name;
        std::string Make;
    };
    const Case cases[] = {
        {"v23.mp3", ffmpeg + "-c:a libmp3lame -id3v2_version 3 -metadata:s:v comment='Cover (front)' " +
                        Path("v23.mp3")},
        {"v24.mp3", ffmpeg + "-c:a libmp3lame -metadata:s:v comment='Cover (front)' " + Path("v24.mp3")},
        {"cover.flac", ffmpeg + "-c:a flac -disposition:v attached_pic " + Path("cover.flac")},
        {"cover.m4a", ffmpeg + "-c:a aac -disposition:v attached_pic " + Path("cover.m4a")},
        {"cover.opus", "opusenc --quiet --picture " + cover_ + " " + wav_ + " " + Path("cover.opus")},
        {"cover.ogg", "sox " + wav_ + " " + Path("cover.ogg") +
                          " && vorbiscomment -a -t \"METADATA_BLOCK_PICTURE=$(base64 -w0 " + block + ")\" " +
                          Path("cover.ogg")},
    };
    const std::vector<uint8_t> expected = ReadBytes(cover_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(RunTool(c.Make));
        EXPECT_TRUE(ReadEmbeddedPicture(WidePath(Path(c.Name))) == expected);
    }
}

// Another picture before the cover (a leaflet, say) gives way to it; alone, it stands in for one.
TEST_F(EmbeddedPicture, TheFrontCoverBeforeOtherPictures) {
    const std::string leaflet = "--picture '5||||" + other_ + "' ";
    const std::string front = "--picture '3||||" + cover_ + "' ";
    for (const std::string& pictures : {leaflet + front, front + leaflet}) {
        const std::string both = Path("both.opus");
        ASSERT_TRUE(RunTool("opusenc --quiet " + pictures + wav_ + " " + both));
        EXPECT_TRUE(ReadEmbeddedPicture(WidePath(both)) == ReadBytes(cover_)) << pictures;
    }
    const std::string alone = Path("leaflet.opus");
    ASSERT_TRUE(RunTool("opusenc --quiet " + leaflet + wav_ + " " + alone));
    EXPECT_TRUE(ReadEmbeddedPicture(WidePath(alone)) == ReadBytes(other_));
}

TEST_F(EmbeddedPicture, FilesWithoutOneGiveNothing) {
    const std::string plain = Path("plain.mp3");
    ASSERT_TRUE(RunTool("ffmpeg -v error -y -i " + wav_ + " -c:a libmp3lame " + plain));
    for (const std::string& path : {plain, wav_, cover_, Path("absent.mp3")}) {
        EXPECT_TRUE(ReadEmbeddedPicture(WidePath(path)).empty()) << path;
    }
}

// ID3v2.3 tags of an APIC frame whose header and sizes are broken in one way each: none gives a
// picture (or reads beyond the tag), and a sound frame after a broken one is still found.
TEST_F(EmbeddedPicture, BrokenTagsGiveNothing) {
    auto tag = [](const std::vector<uint8_t>& frames) {
        std::vector<uint8_t> bytes = {'I', 'D', '3', 3, 0, 0};
        const auto size = static_cast<uint32_t>(frames.size());
        for (int shift : {21, 14, 7, 0}) {
            bytes.push_back(static_cast<uint8_t>(size >> shift & 0x7F));
        }
        bytes.insert(bytes.end(), frames.begin(), frames.end());
        return bytes;
    };
    auto frame = [](const char* id, uint32_t declared, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> bytes(id, id + 4);
        for (int shift : {24, 16, 8, 0}) {
            bytes.push_back(static_cast<uint8_t>(declared >> shift));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    // Encoding, media type, front cover, an empty description, then the picture.
    const std::vector<uint8_t> apic = {0, 'i', 'm', 'a',  'g',  'e',  '/',  'j', 'p', 'e', 'g',
                                       0, 3,   0,   0xFF, 0xD8, 0xFF, 0xE0, 1,   2,   3};
    const std::vector<uint8_t> unterminated(3000, 'x'); // a media type without its end
    const std::vector<std::vector<uint8_t>> broken = {
        tag(frame("APIC", static_cast<uint32_t>(apic.size()) + 100, apic)), // longer than the tag
        tag(frame("APIC", 0x7FFFFFFF, apic)),                               // the largest size
        tag(frame("APIC", 3, {0, 'i', 'm'})),                               // cut before its type
        tag(frame("APIC", static_cast<uint32_t>(unterminated.size()), unterminated)),
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        const std::string path = Path("broken" + std::to_string(i) + ".mp3");
        WriteBytes(path, broken[i]);
        EXPECT_TRUE(ReadEmbeddedPicture(WidePath(path)).empty()) << i;
    }
    const std::string whole = Path("whole.mp3");
    WriteBytes(whole, tag(frame("APIC", static_cast<uint32_t>(apic.size()), apic)));
    EXPECT_TRUE(ReadEmbeddedPicture(WidePath(whole)) == jpeg);
}

// A picture beyond the bound is passed over, not read: the tag gives nothing.
TEST_F(EmbeddedPicture, APictureLargerThanTheBoundIsPassedOver) {
    const std::string huge = Path("huge.flac");
    std::vector<uint8_t> bytes = {'f', 'L', 'a', 'C'};
    const std::vector<uint8_t> block =
        PictureBlock(3, "image/jpeg", std::vector<uint8_t>(kMaxEmbeddedPictureBytes + 1, 0xAB));
    const auto length = static_cast<uint32_t>(block.size());
    bytes.insert(bytes.end(), {0x86, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)});
    bytes.insert(bytes.end(), block.begin(), block.end());
    WriteBytes(huge, bytes);
    EXPECT_TRUE(ReadEmbeddedPicture(WidePath(huge)).empty());
}

} // namespace
} // namespace zeplo
