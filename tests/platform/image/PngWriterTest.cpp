/*
 * Writes tiny RGB565 pictures with WritePng into a temporary folder, decodes them again with
 * DecodeFile and compares single channels. The writer takes a UTF-16 path and the decoder a byte
 * path, so two helpers name the same file. Decoded pixels come back as 8-bit values in the order
 * blue, green, red and, if written, alpha.
 */
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files/TempFolder.h"
#include "platform/image/ImageFile.h"
#include "platform/image/ImageTestSupport.h"

namespace zeplo {
namespace {

class PngWriter : public testing::Test {
protected:
    std::u16string WidePath(const std::string& name) const {
        const std::string path = (folder_ / name).string();
        // Turns each byte into one UTF-16 unit, which fits ASCII paths.
        return {path.begin(), path.end()};
    }
    std::string NarrowPath(const std::string& name) const { return (folder_ / name).string(); }

    test::TempFolder temp_;
    // Has to stay below temp_: members are initialised in the order of declaration.
    const std::filesystem::path folder_ = temp_.Native();
};

TEST_F(PngWriter, WritesRgb565WithFullRangeChannelsAndAlpha) {
    // White, pure red, pure blue and a mid grey; alpha 32, 0, 16, 32.
    const uint16_t pixels[] = {0xFFFF, 0xF800, 0x001F, 0x8410};
    const uint8_t alpha[] = {32, 0, 16, 32};
    // The last two numbers are byte steps: 2 to the next pixel, 4 to the next row.
    ASSERT_TRUE(WritePng(WidePath("a.png"), reinterpret_cast<const uint8_t*>(pixels), 2, 2, 2, 4, alpha));

    test::CollectedImage image;
    ImageHeader header;
    ASSERT_TRUE(test::DecodeFile(NarrowPath("a.png"), image, header));
    ASSERT_EQ(image.Channels, 4);
    EXPECT_EQ(std::vector<uint8_t>(image.At(0, 0), image.At(0, 0) + 4),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(image.At(1, 0)[2], 255);
    EXPECT_EQ(image.At(1, 0)[3], 0);
    EXPECT_EQ(image.At(0, 1)[0], 255);
    // 16 * 255 / 32 = 127.5, rounded up.
    EXPECT_EQ(image.At(0, 1)[3], 128);
    // 32 * 255 / 63 = 129.5, rounded up; shifting left by two would give 128.
    EXPECT_EQ(image.At(1, 1)[1], 130); // green 0x20 of 0x3F
    EXPECT_FALSE(std::filesystem::exists(NarrowPath("a.png.part")));
}

TEST_F(PngWriter, FollowsTheGivenStepsSoARotatedBufferCanBeWritten) {
    // Memory holds the picture column by column: x steps by a whole column of 2 pixels.
    const uint16_t columns[] = {0xF800, 0x001F, 0x07E0, 0x0000};
    // With an x step of 4, pixel (1, 0) is read from byte 4, the third value.
    ASSERT_TRUE(WritePng(WidePath("b.png"), reinterpret_cast<const uint8_t*>(columns), 2, 2, 4, 2));
    test::CollectedImage image;
    ImageHeader header;
    ASSERT_TRUE(test::DecodeFile(NarrowPath("b.png"), image, header));
    ASSERT_EQ(image.Channels, 3);
    EXPECT_EQ(image.At(0, 0)[2], 255); // red at (0, 0)
    EXPECT_EQ(image.At(1, 0)[1], 255); // green at (1, 0)
    EXPECT_EQ(image.At(0, 1)[0], 255); // blue at (0, 1)
}

TEST_F(PngWriter, FailsWithoutLeavingAFileWhenTheFolderIsMissing) {
    const uint16_t pixel = 0;
    EXPECT_FALSE(WritePng(WidePath("missing/c.png"), reinterpret_cast<const uint8_t*>(&pixel), 1, 1, 2, 2));
    EXPECT_FALSE(WritePng(WidePath("d.png"), nullptr, 1, 1, 2, 2));
    EXPECT_FALSE(std::filesystem::exists(NarrowPath("d.png")));
}

} // namespace
} // namespace zeplo
