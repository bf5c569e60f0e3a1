// The example FLAC plug-in through its descriptor, as the engine calls it.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/PluginLoader.h"
#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

// Loads a copy of the plug-in from a temporary folder for each test and calls the descriptor's
// functions directly, with no engine in between.
class FlacPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace();
        std::filesystem::copy_file(std::string(ZEPLO_BINARY_DIR) + "/zeplo-flac.so",
                                   folder_->Native("zeplo-flac.so"));
        LoadDecoderPlugins(WidePath(folder_->Native()), plugins_);
        // Must stop the set-up on failure, since the next line indexes the list.
        ASSERT_EQ(plugins_.size(), 1u);
        flac_ = plugins_[0]->Descriptor;
    }
    // Runs before the members are destroyed, so the library is unloaded while its folder still
    // exists. The descriptor belongs to the library, so flac_ must not be used after this.
    void TearDown() override { UnloadDecoderPlugins(plugins_); }

    static std::u16string Path(const std::string& fixture) { return WidePath(Fixture(fixture)); }

    // Decodes to the end through buffers of the given size, as the play loop does.
    std::vector<uint8_t> DecodeAll(uint32_t bufferBytes) {
        std::vector<uint8_t> pcm;
        std::vector<uint8_t> buffer(bufferBytes);
        // The bound ends the loop even if the plug-in never reports the last buffer.
        for (int guard = 0; guard < 100000; ++guard) {
            ZeploWaveHeader header{};
            header.Data = buffer.data();
            header.BufferLength = bufferBytes;
            // The same size is passed through two separate variables, and both are set afresh on
            // each turn, so a change made by one call cannot reach the next.
            uint32_t engineBytes = bufferBytes;
            int32_t result = flac_->Decode(&header, &engineBytes, &header.BufferLength);
            EXPECT_NE(result, ZEPLO_DECODE_ERROR);
            EXPECT_LE(header.BytesRecorded, bufferBytes);
            // Appended before the result is checked, because the call that returns
            // ZEPLO_DECODE_LAST may still carry samples.
            pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + header.BytesRecorded);
            if (result == ZEPLO_DECODE_LAST || result == ZEPLO_DECODE_ERROR) {
                break;
            }
        }
        return pcm;
    }

    std::optional<TempFolder> folder_;
    DecoderPluginList plugins_;
    const ZeploDecoderDescriptor* flac_ = nullptr;
};

TEST_F(FlacPlugin, DecodesLikeTheReferenceDecoderAndSeeks) {
    EXPECT_EQ(plugins_[0]->Caps, ZEPLO_CAP_FILES | ZEPLO_CAP_SEEK | ZEPLO_CAP_TAGS);
    ZeploPluginFormat format{};
    ASSERT_TRUE(flac_->OpenFile(AsPluginText(Path("tone.flac").c_str()), &format));
    EXPECT_EQ(format.Channels, 1);
    EXPECT_EQ(format.SampleRate, 11025);
    EXPECT_EQ(format.BitsPerSample, 16);
    EXPECT_EQ(format.DurationMs, 1000);
    ASSERT_TRUE(flac_->StartDecode());
    std::vector<uint8_t> expected = ReadBytes(Fixture("tone-flac.raw"));
    // Two buffer sizes must give the same bytes, so the output cannot depend on where a buffer
    // ends. The Rewind after each pass lets the next one start from the first sample.
    for (uint32_t bufferBytes : {4096u, 1000u}) {
        std::vector<uint8_t> pcm = DecodeAll(bufferBytes);
        EXPECT_TRUE(pcm == expected) << bufferBytes;
        flac_->Rewind();
    }
    // A seek lands on the exact sample frame.
    EXPECT_EQ(flac_->Seek(500), 500);
    // 500 ms at 11025 Hz is 5512.5 frames, rounded down to 5512; at 2 bytes a frame the tail
    // starts at byte 11024.
    std::vector<uint8_t> tail(expected.begin() + 5512 * 2, expected.end());
    EXPECT_TRUE(DecodeAll(4096) == tail);
    // The track lasts 1000 ms, so a seek to its very end is already out of range and returns -1.
    EXPECT_EQ(flac_->Seek(1000), -1);
    flac_->CloseFile();
}

TEST_F(FlacPlugin, ReadsTagsAndRefusesOtherFiles) {
    ZeploTrackInfo info{};
    ASSERT_TRUE(flac_->GetFileTags(AsPluginText(Path("tone.flac").c_str()), &info));
    EXPECT_EQ(std::u16string(AsWide(info.Title)), u"Flac Tone");
    EXPECT_EQ(std::u16string(AsWide(info.Artist)), u"Zeplo Tests");
    EXPECT_EQ(info.TrackNumber, 3);

    ZeploPluginFormat format{};
    ASSERT_TRUE(flac_->OpenFile(AsPluginText(Path("tone.flac").c_str()), &format));
    ZeploTrackInfo open{};
    ASSERT_TRUE(flac_->GetTags(&open));
    // Compares the whole structs byte by byte, which works only because both were zeroed first.
    // Tags read by path and from the open file must be identical.
    EXPECT_EQ(std::memcmp(&open, &info, sizeof(info)), 0);
    flac_->CloseFile();

    // Two real files of other formats and a missing one: a .flac name alone is not enough to be
    // accepted.
    for (const char* other : {"tone.ogg", "pcm16.wav", "absent.flac"}) {
        EXPECT_FALSE(flac_->IsSupported(AsPluginText(Path(other).c_str()))) << other;
        EXPECT_FALSE(flac_->OpenFile(AsPluginText(Path(other).c_str()), &format)) << other;
        EXPECT_FALSE(flac_->GetFileTags(AsPluginText(Path(other).c_str()), &info)) << other;
    }
    // The file was closed above and each later open was refused, so there is nothing to decode.
    EXPECT_FALSE(flac_->StartDecode());
}

} // namespace
} // namespace zeplo
