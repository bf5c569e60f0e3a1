/*
 * Writes registry contents to text and parses them back, expecting the same keys, names, types and
 * bytes, then feeds the parser loose hand-typed text and faulty text. Expected bytes are built by
 * hand with Value and Sz, so the code under test does not supply its own answers. The exact
 * spelling of the text is checked apart from the round trip, because a writer and reader that
 * agreed on a wrong format would still pass the latter. A failed parse has to name the line at
 * fault, counted from 1.
 */
#include "platform/registry/RegistryText.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

using namespace std::literals;

RegistryValueData Value(std::u16string name, RegistryType type, std::vector<uint8_t> data) {
    return {std::move(name), type, std::move(data)};
}

std::vector<uint8_t> Sz(std::u16string_view text, bool terminated = true) {
    std::vector<uint8_t> data;
    for (char16_t c : text) {
        data.push_back(static_cast<uint8_t>(c));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminated) {
        data.insert(data.end(), {0, 0});
    }
    return data;
}

// Order counts: keys and values are compared by index. The size checks are ASSERTs because the
// loops index b by a's sizes; in a helper they leave only this function, and the calling test runs
// on.
void ExpectSameContents(const RegistryContents& a, const RegistryContents& b) {
    ASSERT_EQ(a.Keys.size(), b.Keys.size());
    for (size_t k = 0; k < a.Keys.size(); ++k) {
        EXPECT_EQ(a.Keys[k].Path, b.Keys[k].Path);
        ASSERT_EQ(a.Keys[k].Values.size(), b.Keys[k].Values.size());
        for (size_t v = 0; v < a.Keys[k].Values.size(); ++v) {
            const RegistryValueData& x = a.Keys[k].Values[v];
            const RegistryValueData& y = b.Keys[k].Values[v];
            EXPECT_EQ(x.Name, y.Name);
            EXPECT_EQ(x.Type, y.Type);
            EXPECT_EQ(x.Data, y.Data) << "value " << v << " of key " << k;
        }
    }
}

TEST(RegistryTextTest, EveryValueSurvivesWriteAndReadExactly) {
    RegistryContents contents;
    // Much of this data does not fit its type: dwords of 1, 2 and 5 bytes, a string of a single
    // byte, one without terminator, one with an unpaired surrogate. The text must therefore carry
    // the exact length, not derive it from the type. The sv suffix keeps the characters after the
    // embedded null, which a plain literal would lose.
    contents.Keys.push_back({u"Software\\Nuvik\\Zeplo",
                             {
                                 Value(u"LastFolder", RegistryType::Sz, Sz(u"/media/card/Music")),
                                 Value(u"MusicVolume", RegistryType::Dword, {0xCC, 0, 0, 0}),
                                 Value(u"OffLCD", RegistryType::Dword, {25}),
                                 Value(u"Two", RegistryType::Dword, {0x34, 0x12}),
                                 Value(u"Odd \"name\" \\ here", RegistryType::Sz,
                                       Sz(u"tab\t quote\" back\\ nl\n cr\r nul\0 bell\a"sv)),
                                 Value(u"Wide", RegistryType::Sz, Sz(u"\u00E9\U0001F3B5\xD800 lone")),
                                 Value(u"Empty", RegistryType::Sz, Sz(u"")),
                                 Value(u"NoTerminator", RegistryType::Sz, Sz(u"abc", false)),
                                 Value(u"OddLength", RegistryType::Sz, {'a'}),
                                 Value(u"LongDword", RegistryType::Dword, {1, 2, 3, 4, 5}),
                                 Value(u"NoData", RegistryType::Binary, {}),
                                 Value(u"", RegistryType::Binary, {0x00, 0xFF}),
                             }});
    // A key without values must still appear in the text, or it would be lost on reading.
    contents.Keys.push_back({u"System\\State\\Empty key", {}});
    // The path has a ']' of its own, so a reader that ended the section name at the first one
    // would cut it short. The type is a bare number cast to the enum and has to come back as 7.
    contents.Keys.push_back({u"Caf\u00E9\\]bracket", {Value(u"x", static_cast<RegistryType>(7), {1})}});

    const std::string text = FormatRegistryText(contents, "first line\nsecond line");
    RegistryContents parsed;
    size_t badLine = 0;
    ASSERT_TRUE(ParseRegistryText(text, &parsed, &badLine)) << "line " << badLine << "\n" << text;
    ExpectSameContents(contents, parsed);

    EXPECT_NE(text.find("; first line\n; second line\n"), std::string::npos);
    EXPECT_NE(text.find("[Software\\Nuvik\\Zeplo]\n"), std::string::npos)
        << "key paths keep their backslashes";
    EXPECT_NE(text.find("\"LastFolder\"=sz:\"/media/card/Music\"\n"), std::string::npos);
    // The digits spell the number, not the bytes in stored order: CC 00 00 00 is written as
    // 000000cc, after its length of 4. The one-byte 25 below becomes 1:19.
    EXPECT_NE(text.find("\"MusicVolume\"=dword:4:000000cc\n"), std::string::npos);
    EXPECT_NE(text.find("\"OffLCD\"=dword:1:19\n"), std::string::npos);
}

TEST(RegistryTextTest, HandWrittenForms) {
    // Mixes CRLF and LF, blanks around tokens, a path with outer backslashes, capital hex digits
    // and a last line without a line end.
    const std::string text = "# edited by hand\r\n"
                             "  [\\Software\\Nuvik\\Zeplo\\]  \r\n"
                             "\"OffLCD\" = dword:0000000a\r\n"
                             "\"ACOffLCD\"=dword:2:1E\n"
                             "\"OffLCD\"=dword:0000000b\n"
                             "\"Hex\"=hex(3): 01 , FF\n"
                             "[software\\nuvik\\zeplo]\n"
                             "\"Later\"=sz:\"\\u00e9\"";
    RegistryContents parsed;
    size_t badLine = 0;
    ASSERT_TRUE(ParseRegistryText(text, &parsed, &badLine)) << badLine;
    ASSERT_EQ(parsed.Keys.size(), 1u) << "a section named twice is one key";
    const RegistryKeyData& key = parsed.Keys[0];
    // The first spelling of the path stays, without its outer backslashes, although the later
    // section is in lower case.
    EXPECT_EQ(key.Path, u"Software\\Nuvik\\Zeplo");
    // Five lines give four values: the second OffLCD replaces the first in place and keeps index
    // 0, and Later joins the same key through the second section.
    ASSERT_EQ(key.Values.size(), 4u);
    EXPECT_EQ(key.Values[0].Data, (std::vector<uint8_t>{11, 0, 0, 0})) << "the last line for a name wins";
    // A dword with a length of 2 gives two bytes, 1E 00; the form without a length, checked above,
    // gives four.
    EXPECT_EQ(key.Values[1].Data, (std::vector<uint8_t>{0x1E, 0}));
    EXPECT_EQ(key.Values[2].Data, (std::vector<uint8_t>{1, 0xFF}));
    EXPECT_EQ(key.Values[3].Data, Sz(u"\u00E9"));
}

TEST(RegistryTextTest, BadLinesAreReportedByNumber) {
    struct Case {
        const char* Text;
        size_t Line;
    };
    const Case cases[] = {
        {"\"a\"=dword:1\n", 1},          // a value before any key
        {"[k]\n\"a\"=dword:1:100\n", 2}, // more digits than the length allows
        {"[k]\n\"a\"=dword:5:1\n", 2},   // length out of range
        {"[k]\n\"a\"=dword:\n", 2},
        {"[k]\n\"a\"=dword:xyz\n", 2},
        {"[k]\n\"a\"=sz:\"open\n", 2},
        {"[k]\n\"a\"=sz:\"x\" trailing\n", 2},
        {"[k]\n\"a\"=sz:\"bad \\q escape\"\n", 2},
        {"[k]\n\"a\"=sz:\"\\u12\"\n", 2},
        {"[k]\n\"a\"=hex(3):1,234\n", 2},
        {"[k]\n\"a\"=hex:01\n", 2},
        {"[k]\n\"a\"=qword:1\n", 2},
        {"[k]\n\"a\"\n", 2},
        {"[k]\na=dword:1\n", 2},
        {"[k\n", 1},
        {"[]\n", 1},
        {"[a\\\\b]\n", 1},
        {"[k]\n\"caf\xE9\"=dword:1\n", 2}, // not UTF-8
        {"\x01garbage", 1},
    };
    for (const Case& c : cases) {
        RegistryContents parsed;
        // Starts at 0 for each case, which no case expects, so a parser that leaves the number
        // unset is caught.
        size_t badLine = 0;
        EXPECT_FALSE(ParseRegistryText(c.Text, &parsed, &badLine)) << c.Text;
        EXPECT_EQ(badLine, c.Line) << c.Text;
    }
}

} // namespace
} // namespace zeplo
