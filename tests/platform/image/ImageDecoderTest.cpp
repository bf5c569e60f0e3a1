/*
 * Runs the image decoder over fixture pictures and one generated JPEG. DecodeFile collects the
 * decoded rows into a CollectedImage, whose size and chosen pixels are compared with a table;
 * further tests cover refused files, shrinking to a requested box and the memory bound. The last
 * test drives ImageDecoder directly with its own row sink, in the order Open, ReadHeader, Decode,
 * because collecting is not wanted there.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include "platform/files/TempFolder.h"
#include "platform/image/ImageTestSupport.h"

namespace zeplo {
namespace {

using test::CollectedImage;
using test::DecodeFile;
using test::FixturePath;

// The colour expected at one pixel, with the channels in the order the decoder delivers them.
struct Probe {
    int32_t X, Y;
    uint8_t B, G, R, A; // A is checked only for pictures with alpha
};

struct DecodeCase {
    const char* File;
    int32_t Width, Height;
    bool HasAlpha;
    // Largest difference allowed per colour channel: 0 or 1 for PNG, which is lossless, and 8 to
    // 24 for JPEG, which is not.
    int32_t Tolerance;
    std::vector<Probe> Probes;
};

constexpr Probe Red(int32_t x, int32_t y, uint8_t a = 255) {
    // Blue comes first in the output, so pure red is 0, 0, 255.
    return {x, y, 0, 0, 255, a};
}
constexpr Probe Blue(int32_t x, int32_t y, uint8_t a = 255) {
    return {x, y, 255, 0, 0, a};
}

class DecodeFixture : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFixture, DecodesEveryPixelLayoutToBgrOrBgra) {
    const DecodeCase& c = GetParam();
    CollectedImage image;
    ImageHeader header;
    ASSERT_TRUE(DecodeFile(FixturePath(c.File), image, header));
    EXPECT_EQ(header.Width, c.Width);
    EXPECT_EQ(header.Height, c.Height);
    EXPECT_EQ(header.HasAlpha, c.HasAlpha);
    ASSERT_EQ(image.Width, c.Width);
    ASSERT_EQ(image.Height, c.Height);
    // These checks stop the test on a mismatch, because the probes below index into the bytes and
    // read px[3] when there is alpha.
    ASSERT_EQ(image.Channels, c.HasAlpha ? 4 : 3);
    // Rows are packed without padding: 16 x 8 with alpha is 16 * 8 * 4 = 512 bytes.
    ASSERT_EQ(image.Bytes.size(), static_cast<size_t>(c.Width) * c.Height * image.Channels);
    for (const Probe& p : c.Probes) {
        const uint8_t* px = image.At(p.X, p.Y);
        SCOPED_TRACE(testing::Message() << c.File << " at " << p.X << "," << p.Y);
        if (c.HasAlpha) {
            // Alpha has its own tolerance of 1, whatever the case allows for colour.
            EXPECT_NEAR(px[3], p.A, 1);
            if (p.A == 0) {
                continue; // colour under full transparency is not defined
            }
        }
        EXPECT_NEAR(px[0], p.B, c.Tolerance);
        EXPECT_NEAR(px[1], p.G, c.Tolerance);
        EXPECT_NEAR(px[2], p.R, c.Tolerance);
    }
}

// Palette, grey and 16-bit sources must all come out as 8-bit channels. A picture whose
// transparency lies in a tRNS chunk counts as having alpha, so the two trns cases expect four
// channels. The 0 for A in the grey probes is a filler that is not compared.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecodeFixture,
    testing::Values(
        DecodeCase{"rgba.png", 16, 8, true, 1, {Red(0, 0), Blue(12, 1, 128), Red(3, 6, 0)}},
        DecodeCase{"trns-palette.png", 16, 8, true, 0, {Red(0, 0), Red(12, 0, 0)}},
        DecodeCase{"trns-rgb.png", 16, 8, true, 0, {Red(0, 0), Red(12, 0, 0)}},
        DecodeCase{"palette.png", 16, 8, false, 0, {Red(0, 0), Blue(12, 7)}},
        DecodeCase{"grey.png", 16, 8, false, 0, {{0, 0, 0, 0, 0, 0}, {12, 0, 255, 255, 255, 0}}},
        DecodeCase{"grey1.png", 16, 8, false, 0, {{0, 0, 0, 0, 0, 0}, {12, 0, 255, 255, 255, 0}}},
        DecodeCase{"rgb16.png", 16, 8, false, 0, {Red(0, 0), Blue(12, 7)}},
        DecodeCase{"interlaced.png", 16, 8, false, 0, {Red(0, 0), Red(7, 7), Blue(8, 0), Blue(15, 7)}},
        DecodeCase{"opaque.png", 16, 8, false, 0, {Red(0, 0), Red(15, 3), Blue(0, 4), Blue(15, 7)}},
        DecodeCase{"baseline.jpg", 64, 48, false, 12, {Red(5, 5), Blue(5, 40)}},
        DecodeCase{"progressive.jpg", 64, 48, false, 12, {Red(5, 5), Blue(5, 40)}},
        DecodeCase{"cmyk.jpg", 64, 48, false, 24, {Red(5, 5), Blue(5, 40)}},
        DecodeCase{"grey.jpg", 64, 48, false, 8, {{5, 5, 0, 0, 0, 0}, {5, 40, 255, 255, 255, 0}}}));

TEST(ImageDecoder, RefusesTruncatedCorruptAndForeignFiles) {
    for (const char* name : {"truncated.png", "truncated.jpg", "corrupt-crc.png", "corrupt-data.png",
                             "corrupt-header.jpg", "corrupt-scan.jpg", "not-a-picture.png", "empty.jpg"}) {
        CollectedImage image;
        ImageHeader header;
        EXPECT_FALSE(DecodeFile(FixturePath(name), image, header)) << name;
    }
}

TEST(ImageDecoder, JpegShrinksWhileDecodingToTheSmallestScaleCoveringTheBox) {
    CollectedImage image;
    ImageHeader header;
    // 3/8 of 600 x 400 is 225 x 150, the smallest eighth that still covers 200 x 133.
    ASSERT_TRUE(DecodeFile(FixturePath("cover600x400.jpg"), image, header, 200, 133));
    // 2/8 would give only 150 x 100, less than the box in both directions.
    EXPECT_EQ(image.Width, 225);
    EXPECT_EQ(image.Height, 150);
    // A box larger than the picture decodes it at its own size.
    ASSERT_TRUE(DecodeFile(FixturePath("cover600x400.jpg"), image, header, 900, 600));
    EXPECT_EQ(image.Width, 600);
}

TEST(ImageDecoder, PngIgnoresTheBoxAndDecodesAtItsOwnSize) {
    CollectedImage image;
    ImageHeader header;
    ASSERT_TRUE(DecodeFile(FixturePath("small100x50.png"), image, header, 10, 5));
    EXPECT_EQ(image.Width, 100);
    EXPECT_EQ(image.Height, 50);
}

TEST(ImageDecoder, ProgressiveJpegTooBigForTheMemoryBoundIsRefusedBeforeItsRowsArrive) {
    CollectedImage image;
    ImageHeader header;
    // A progressive JPEG spreads each block over several scans, so the coefficients of the whole
    // picture are held until the last one, however small the box. 6000 x 4000 at two bytes each is
    // 48 MB for one full-size component.
    EXPECT_FALSE(DecodeFile(FixturePath("progressive6000x4000.jpg"), image, header, 200, 200));
    EXPECT_EQ(header.Width, 6000) << "the header itself reads";
    EXPECT_EQ(image.Width, 0) << "no row was decoded";
}

// A flat grey JPEG of the given size, written row by row so the test needs little memory.
void WriteFlatJpeg(const std::string& path, int32_t width, int32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failed assertion leaves only this helper, which is why it returns void; the calling test
    // goes on and stops at its own fopen.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 50, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width), 128);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The same grey row serves
    // for the full height.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out the remaining data and the end marker, so it must come before the
    // destroy and the fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

TEST(ImageDecoder, HugeJpegIsDecodedAtAnEighthRowByRow) {
    const test::TempFolder folder;
    const std::string path = folder.Native("huge.jpg");
    WriteFlatJpeg(path, 20000, 20000);

    // Rows are counted, not kept: the point is that none is ever 20000 pixels wide.
    struct RowCounter final : ImageRowSink {
        int32_t Width = 0, Height = 0, Rows = 0;
        bool Begin(int32_t width, int32_t height, int32_t) override {
            Width = width;
            Height = height;
            return true;
        }
        // Rows counts up from 1, so the answer is true for each row and decoding is not stopped
        // from here.
        bool Row(const uint8_t*) override { return ++Rows > 0; }
    } counter;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    auto decoder = ImageDecoder::Open(file);
    ImageHeader header;
    ASSERT_TRUE(decoder && decoder->ReadHeader(header));
    EXPECT_EQ(header.Width, 20000);
    // The box would allow a hundredfold reduction, but an eighth is the smallest scale used: 20000
    // / 8 = 2500.
    EXPECT_TRUE(decoder->Decode(200, 200, counter));
    // The decoder was opened on this stream, so it is released before the test closes the file.
    decoder.reset();
    std::fclose(file);
    EXPECT_EQ(counter.Width, 2500);
    EXPECT_EQ(counter.Height, 2500);
    EXPECT_EQ(counter.Rows, 2500);
}

} // namespace
} // namespace zeplo
