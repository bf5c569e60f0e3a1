/*
 * Lays out, measures and draws text with the fonts installed on the machine, and checks relations
 * between results rather than fixed pixel widths, which would change with the fonts. Most tests
 * build a TextStyle with Style, Wrapped or Cut, pass it through Lay, and compare the lines and
 * glyphs with what MeasureLine gives for the same text. Cutting is tested from both sides: the
 * result must fit the box, and one character more must not. The last test makes an engine of its
 * own from a configuration without fonts.
 */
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

// Weights follow the usual scale, with 400 for normal and 700 for bold. The height is that of the
// whole line cell, not of the letters.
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

// Borrows the engine that System returns and does not free it, so the tests share whatever state
// it keeps.
class TextEngineTest : public testing::Test {
protected:
    void SetUp() override {
        engine_ = TextEngine::System();
        ASSERT_NE(engine_, nullptr);
    }
    // The default box of 10000 is far wider than the short texts here, so lines end only where the
    // text or the style says so.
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
        // The bounds are loose because the exact baseline depends on the font: for a height of 13
        // the ascent may be 7 to 12.
        EXPECT_GT(layout.Ascent, height / 2);
        EXPECT_LT(layout.Ascent, height);
        EXPECT_GT(layout.Lines[0].Width, height / 2);
    }
}

TEST_F(TextEngineTest, AMissingFamilyFallsBackToTheDefaultSansFace) {
    // No family is set here, so this style tests the default one. All three widths agree only
    // where the system's default sans face is DejaVu Sans, which the test relies on.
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
    // The box takes the wider pair of words and 2 pixels more, so each pair fits on a line but a
    // third word does not.
    const TextLayout layout = Lay(u"alpha beta gamma delta", Wrapped(15), std::max(first, second) + 2);
    ASSERT_EQ(layout.Lines.size(), 2u);
    EXPECT_EQ(layout.Lines[0].Width, first); // the space at the break is not counted
    EXPECT_EQ(layout.Lines[1].Width, second);
    EXPECT_EQ(layout.Height(), 30);
}

TEST_F(TextEngineTest, BreaksAWordWiderThanTheBoxBetweenCharacters) {
    // The text has no space to break at, so the wrapping has to split the word itself.
    const TextLayout layout = Lay(u"WWWWWWWWWWWWWWWWWWWWWWWW", Wrapped(15), 50);
    ASSERT_GT(layout.Lines.size(), 2u);
    size_t glyphs = 0;
    for (const TextLine& line : layout.Lines) {
        EXPECT_LE(line.Width, 50);
        EXPECT_FALSE(line.Glyphs.empty());
        glyphs += line.Glyphs.size();
    }
    // One glyph for each of the 24 letters: none was lost or repeated where the lines break.
    EXPECT_EQ(glyphs, 24u);
}

TEST_F(TextEngineTest, LineSeparatorsStartLinesUnlessTheTextStaysOnOne) {
    // CR and LF together count as one separator; counted singly they would give four lines.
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
            // Glyph 0 is what a font shows for a character it does not have, so any other id means
            // a face with the character was found.
            EXPECT_NE(glyph.GlyphId, 0u) << "missing glyph in " << text.size() << "-character text";
        }
    }
}

TEST_F(TextEngineTest, RightToLeftRunsAreInVisualOrder) {
    const TextLayout layout = Lay(u"abc אבג", Style(15));
    const auto& glyphs = layout.Lines.at(0).Glyphs;
    // Seven characters, seven glyphs: a, b, c and the space at 0 to 3, then the Hebrew letters
    // reversed. The first of them, at index 4 in the text, is therefore drawn last, at 6.
    ASSERT_EQ(glyphs.size(), 7u);
    // Each glyph is looked up in its own face, because ids have a meaning only within one font and
    // the two scripts may come from different ones.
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
    // Tells whether any pixel is set from row0 up to but not including row1. A row is width bytes
    // long, so row 20 starts at 20 * width.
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

// Takes the style by value and returns the changed copy, so it can be wrapped around Style or
// Wrapped in one expression.
TextStyle Cut(TextStyle style, TextCut cut, int32_t maxLines = 0) {
    style.Cut = cut;
    style.MaxLines = maxLines;
    return style;
}

// Looks for the glyph furthest to the right instead of the last one stored, and compares it with
// the ellipsis of that glyph's own face. The line must have at least one glyph, as the result of
// max_element is used unchecked.
bool EndsWithEllipsis(const TextLine& line) {
    const PlacedGlyph& last =
        *std::max_element(line.Glyphs.begin(), line.Glyphs.end(),
                          [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.X < b.X; });
    return last.GlyphId == last.Face->GlyphIndex(U'\u2026');
}

TEST_F(TextEngineTest, ACutLineEndsInAnEllipsisInsideTheBoxAndTextThatFitsIsLeftAlone) {
    const std::u16string text = u"A title far too long for a small screen's row";
    const TextLayout whole = Lay(text, Cut(Style(15), TextCut::End), 10000);
    ASSERT_EQ(whole.Lines.size(), 1u);
    EXPECT_FALSE(whole.Lines[0].Ellipsis);
    // End is the position just after the last character kept, so for uncut text it equals the
    // length.
    EXPECT_EQ(whole.Lines[0].End, text.size());
    for (int32_t box : {200, 120, 60, 20}) {
        const TextLayout cut = Lay(text, Cut(Style(15), TextCut::End), box);
        ASSERT_EQ(cut.Lines.size(), 1u) << box;
        const TextLine& line = cut.Lines[0];
        EXPECT_TRUE(line.Ellipsis);
        EXPECT_TRUE(EndsWithEllipsis(line)) << box;
        EXPECT_LE(line.Width, box);
        EXPECT_LT(line.End, text.size());
        // An End of 0 is allowed: in a very narrow box only the ellipsis may be left. Using End as
        // an index into the string works here because each character of this text is a single
        // UTF-16 unit.
        EXPECT_TRUE(line.End == 0 || text[line.End - 1] != u' ') << "no space before the ellipsis";
        // As much as fits: one more character would not.
        std::u16string more = text.substr(0, line.End + 1);
        more.push_back(u'\u2026');
        const int32_t longer = engine_->MeasureLine(more, Style(15));
        // The longer text may be exactly as wide as the box: for a box of 60, a width of 60 passes
        // and 59 fails, since 59 would have fitted.
        EXPECT_GT(longer, box - 1) << box;
    }
}

// A cut never falls inside what a reader sees as one character.
TEST_F(TextEngineTest, TheCutKeepsLettersWithTheirMarksAndEmojiWhole) {
    const std::pair<std::u16string, size_t> clusters[] = {
        {u"e\u0301", 2},                                    // e and a combining acute accent
        {u"\U0001F44D\U0001F3FD", 2},                       // a thumb with a skin tone
        {u"\U0001F1E9\U0001F1EA", 2},                       // a flag: two regional indicators
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 5}, // a family joined by zero-width joiners
    };
    for (const auto& [cluster, codePoints] : clusters) {
        std::u16string text;
        // Forty repeats are wider than the widest box, so each layout has to cut somewhere.
        for (int32_t i = 0; i < 40; ++i) {
            text += cluster;
        }
        for (int32_t box : {150, 97, 61}) {
            const TextLayout layout = Lay(text, Cut(Style(15), TextCut::End), box);
            ASSERT_EQ(layout.Lines.size(), 1u);
            const TextLine& line = layout.Lines[0];
            EXPECT_TRUE(line.Ellipsis);
            EXPECT_LE(line.Width, box);
            // End counts code points, not UTF-16 units. The family is 5 code points but 8 units,
            // so a line that keeps three of them ends at 15, and an End of 17 would mean a family
            // cut apart.
            EXPECT_EQ(line.End % codePoints, 0u) << "cluster of " << codePoints << " in a box of " << box;
        }
    }
}

TEST_F(TextEngineTest, AtMostTheLinesAllowedTheLastEndingInAnEllipsis) {
    const std::u16string text =
        u"Symphony No. 9 in D minor, Op. 125 \u201cChoral\u201d: IV. Presto \u2013 Allegro assai";
    const TextLayout free = Lay(text, Wrapped(15), 120);
    // The text needs more than three lines when unlimited, so each limit tried below really cuts
    // it.
    ASSERT_GT(free.Lines.size(), 3u);
    for (int32_t lines : {1, 2, 3}) {
        const TextLayout layout = Lay(text, Cut(Wrapped(15), TextCut::End, lines), 120);
        ASSERT_EQ(layout.Lines.size(), static_cast<size_t>(lines));
        for (int32_t i = 0; i < lines; ++i) {
            EXPECT_LE(layout.Lines[i].Width, 120);
            // Only the last line allowed is marked; the ones before it were wrapped, not cut.
            EXPECT_EQ(layout.Lines[i].Ellipsis, i + 1 == lines);
        }
        EXPECT_TRUE(EndsWithEllipsis(layout.Lines.back()));
    }
    // Lines of their own count too: a third paragraph that has no room leaves an ellipsis behind.
    const TextLayout paragraphs = Lay(u"one\ntwo\nthree", Cut(Wrapped(15), TextCut::End, 2), 200);
    ASSERT_EQ(paragraphs.Lines.size(), 2u);
    EXPECT_FALSE(paragraphs.Lines[0].Ellipsis);
    // The word "two" fits with room to spare; the ellipsis stands for the paragraph that was
    // dropped.
    EXPECT_TRUE(paragraphs.Lines[1].Ellipsis);
    // End is counted from the start of the line's own paragraph: "two" ends at 3 there, though at
    // 7 in the whole text.
    EXPECT_EQ(paragraphs.Lines[1].End, 3u);
}

TEST_F(TextEngineTest, KeepingTheEndDropsTheStartBehindAnEllipsis) {
    const std::u16string path =
        u"/home/someone/Music/Collections/A Label of Long Names/Harbour Lights - Small Hours (12)";
    const TextLayout free = Lay(path, Wrapped(15), 150);
    // Both limits below are smaller than the lines needed, so the start has to be dropped each
    // time.
    ASSERT_GT(free.Lines.size(), 2u);
    for (int32_t lines : {1, 2}) {
        const TextLayout layout = Lay(path, Cut(Wrapped(15), TextCut::Start, lines), 150);
        ASSERT_EQ(layout.Lines.size(), static_cast<size_t>(lines));
        EXPECT_TRUE(layout.Lines.front().Ellipsis);
        EXPECT_EQ(layout.Lines.back().End, path.size()) << "the end is kept";
        // Begin is the position of the first character kept; everything before it is behind the
        // ellipsis.
        const size_t from = layout.Lines.front().Begin;
        EXPECT_GT(from, 0u);
        for (const TextLine& line : layout.Lines) {
            EXPECT_LE(line.Width, 150);
        }
        // As much as fits: from one character earlier the end needs more lines.
        std::u16string earlier(1, u'\u2026');
        // Rebuilds the text as it would be with one character more: if Begin is 30, an ellipsis
        // and the path from 29 on. Laid out without a limit it must need more lines than were
        // allowed, or the cut dropped too much.
        earlier.append(path, from - 1);
        EXPECT_GT(Lay(earlier, Wrapped(15), 150).Lines.size(), static_cast<size_t>(lines)) << lines;
    }
    const TextLayout fits = Lay(u"/Music", Cut(Wrapped(15), TextCut::Start, 2), 150);
    ASSERT_EQ(fits.Lines.size(), 1u);
    EXPECT_FALSE(fits.Lines[0].Ellipsis);
}

TEST(TextEngineWithoutFonts, FailsCleanly) {
    const test::TempFolder temp;
    const std::filesystem::path folder = temp.Native();
    const auto config = folder / "fonts.conf";
    // The only font folder named does not exist, so the fonts of the machine stay out of reach.
    // The cache is also kept in the temporary folder.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (folder / "none").string()
                          << "</dir><cachedir>" << (folder / "cache").string()
                          << "</cachedir></fontconfig>\n";
    auto engine = TextEngine::Create(config.string());
    // Having no fonts is no error when the engine is created. It shows on use, as false from
    // Layout and -1 from MeasureLine, which cannot be mistaken for the width of an empty text.
    ASSERT_NE(engine, nullptr);
    TextLayout layout;
    EXPECT_FALSE(engine->Layout(u"Hello", Style(15), 100, layout));
    EXPECT_EQ(engine->MeasureLine(u"Hello", Style(15)), -1);
}

} // namespace
} // namespace zeplo
