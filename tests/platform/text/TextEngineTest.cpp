#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files/TempFolder.h"
#include "platform/text/FontFace.h"
#include "platform/text/TextEngine.h"

namespace zeplo {
namespace {

TextStyle Style(int32_t height, int32_t weight = 400) {
    TextStyle style;
    style.CellHeight = height;
    style.Weight = weight;
    return style;
}

TextStyle Wrapped(int32_t height) {
    TextStyle style = Style(height);
    style.WordWrap = true;
    return style;
}

class TextEngineTest : public testing::Test {
protected:
    void SetUp() override {
        engine_ = TextEngine::System();
        ASSERT_NE(engine_, nullptr);
    }
    TextLayout Lay(std::u16string_view text, const TextStyle& style, int32_t box = 10000) {
        TextLayout layout;
        EXPECT_TRUE(engine_->Layout(text, style, box, layout));
        return layout;
    }
    TextEngine* engine_ = nullptr;
};

TEST_F(TextEngineTest, EveryLineIsOneCellHighWithTheBaselineInside) {
    for (int32_t height : {13, 15, 26, 30}) {
        const TextLayout layout = Lay(u"Abc", Style(height));
        ASSERT_EQ(layout.Lines.size(), 1u);
        EXPECT_EQ(layout.Height(), height);
        EXPECT_GT(layout.Ascent, height / 2);
        EXPECT_LT(layout.Ascent, height);
        EXPECT_GT(layout.Lines[0].Width, height / 2);
    }
}

TEST_F(TextEngineTest, AMissingFamilyFallsBackToTheDefaultSansFace) {
    TextStyle tahoma = Style(15);
    TextStyle dejavu = Style(15);
    TextStyle unknown = Style(15);
    dejavu.Family = "DejaVu Sans";
    unknown.Family = "No Such Family Anywhere";
    const int32_t width = engine_->MeasureLine(u"Hello World", dejavu);
    EXPECT_GT(width, 0);
    EXPECT_EQ(engine_->MeasureLine(u"Hello World", tahoma), width);
    EXPECT_EQ(engine_->MeasureLine(u"Hello World", unknown), width);
}

TEST_F(TextEngineTest, HeavierWeightsAreWider) {
    const int32_t normal = engine_->MeasureLine(u"Hello World", Style(15, 400));
    EXPECT_GT(engine_->MeasureLine(u"Hello World", Style(15, 700)), normal);
    // A face without a bold of its own is emboldened, which widens it too.
    const int32_t cjk = engine_->MeasureLine(u"日本語の歌", Style(15, 400));
    EXPECT_GT(engine_->MeasureLine(u"日本語の歌", Style(15, 700)), cjk);
}

TEST_F(TextEngineTest, WrapsAtSpacesAndKeepsWordsWhole) {
    const int32_t first = engine_->MeasureLine(u"alpha beta", Style(15));
    const int32_t second = engine_->MeasureLine(u"gamma delta", Style(15));
    const TextLayout layout = Lay(u"alpha beta gamma delta", Wrapped(15), std::max(first, second) + 2);
    ASSERT_EQ(layout.Lines.size(), 2u);
    EXPECT_EQ(layout.Lines[0].Width, first); // the space at the break is not counted
    EXPECT_EQ(layout.Lines[1].Width, second);
    EXPECT_EQ(layout.Height(), 30);
}

TEST_F(TextEngineTest, BreaksAWordWiderThanTheBoxBetweenCharacters) {
    const TextLayout layout = Lay(u"WWWWWWWWWWWWWWWWWWWWWWWW", Wrapped(15), 50);
    ASSERT_GT(layout.Lines.size(), 2u);
    size_t glyphs = 0;
    for (const TextLine& line : layout.Lines) {
        EXPECT_LE(line.Width, 50);
        EXPECT_FALSE(line.Glyphs.empty());
        glyphs += line.Glyphs.size();
    }
    EXPECT_EQ(glyphs, 24u);
}

TEST_F(TextEngineTest, LineSeparatorsStartLinesUnlessTheTextStaysOnOne) {
    EXPECT_EQ(Lay(u"one\ntwo\r\nthree", Style(13)).Lines.size(), 3u);
    EXPECT_EQ(Lay(u"one\ntwo\r\nthree", Wrapped(13)).Lines.size(), 3u);
    TextStyle single = Style(13);
    single.SingleLine = true;
    EXPECT_EQ(Lay(u"one\ntwo\r\nthree", single).Lines.size(), 1u);
}

TEST_F(TextEngineTest, OtherScriptsComeFromFacesThatHaveTheirGlyphs) {
    for (std::u16string_view text :
         {std::u16string_view(u"Привет мир"), std::u16string_view(u"日本語"),
          std::u16string_view(u"中文歌曲"), std::u16string_view(u"שלום"), std::u16string_view(u"مرحبا")}) {
        const TextLayout layout = Lay(text, Style(15));
        ASSERT_EQ(layout.Lines.size(), 1u);
        EXPECT_GT(layout.Lines[0].Width, 0);
        for (const PlacedGlyph& glyph : layout.Lines[0].Glyphs) {
            EXPECT_NE(glyph.GlyphId, 0u) << "missing glyph in " << text.size() << "-character text";
        }
    }
}

TEST_F(TextEngineTest, RightToLeftRunsAreInVisualOrder) {
    const TextLayout layout = Lay(u"abc אבג", Style(15));
    const auto& glyphs = layout.Lines.at(0).Glyphs;
    ASSERT_EQ(glyphs.size(), 7u);
    EXPECT_EQ(glyphs[0].GlyphId, glyphs[0].Face->GlyphIndex(U'a'));
    EXPECT_EQ(glyphs[4].GlyphId, glyphs[4].Face->GlyphIndex(U'ג'));
    EXPECT_EQ(glyphs[6].GlyphId, glyphs[6].Face->GlyphIndex(U'א'));
    EXPECT_TRUE(std::is_sorted(glyphs.begin(), glyphs.end(),
                               [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.X < b.X; }));
}

TEST_F(TextEngineTest, DrawsCoverageInsideTheLinesOnly) {
    const TextLayout layout = Lay(u"Hg 日本", Style(20));
    const int32_t width = layout.Lines[0].Width;
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * 40, 0);
    engine_->Draw(layout, {0}, coverage.data(), width, 40);
    const auto inked = [&](int32_t row0, int32_t row1) {
        return std::any_of(coverage.begin() + row0 * width, coverage.begin() + row1 * width,
                           [](uint8_t c) { return c != 0; });
    };
    EXPECT_TRUE(inked(0, 20));
    EXPECT_FALSE(inked(20, 40));
    // Both halves have ink: the Latin letters and the fallback face's ideographs.
    bool left = false, right = false;
    for (int32_t y = 0; y < 20; ++y) {
        left |=
            std::any_of(&coverage[y * width], &coverage[y * width + width / 2], [](uint8_t c) { return c; });
        right |= std::any_of(&coverage[y * width + width / 2], &coverage[y * width + width],
                             [](uint8_t c) { return c; });
    }
    EXPECT_TRUE(left && right);
}

TEST(TextEngineWithoutFonts, FailsCleanly) {
    const test::TempFolder temp;
    const std::filesystem::path folder = temp.Native();
    const auto config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (folder / "none").string()
                          << "</dir><cachedir>" << (folder / "cache").string()
                          << "</cachedir></fontconfig>\n";
    auto engine = TextEngine::Create(config.string());
    ASSERT_NE(engine, nullptr);
    TextLayout layout;
    EXPECT_FALSE(engine->Layout(u"Hello", Style(15), 100, layout));
    EXPECT_EQ(engine->MeasureLine(u"Hello", Style(15)), -1);
}

} // namespace
} // namespace zeplo
