/*
 * Checks the conversion between native byte names and UTF-16 in both directions, then the joining
 * and splitting of paths. Names that are not valid UTF-8 must survive the round trip, or such
 * files could be listed but not opened.
 */
#include "platform/files/Path.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

struct RoundTrip {
    const char* Label;
    std::string Native;
    std::u16string Wide;
};

TEST(PathTest, NativeNamesRoundTripThroughWide) {
    const RoundTrip cases[] = {
        {"ascii", "/music/a.mp3", u"/music/a.mp3"},
        {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
        {"four-byte", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"latin-1 byte", "caf\xE9.mp3", u"caf\xDCE9.mp3"},
        {"stray continuation", "\x80", u"\xDC80"},
        {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"cut sequence", "\xE2\x82", u"\xDCE2\xDC82"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"0xFF", "\xFF", u"\xDCFF"},
    };
    // Undecodable bytes are kept one by one as 0xDC00 plus the byte, so the cut sequence E2 82
    // gives DCE2 DC82. The label identifies a case whose bytes do not print.
    for (const RoundTrip& c : cases) {
        EXPECT_EQ(WidePath(c.Native), c.Wide) << c.Label;
        EXPECT_EQ(NativePath(c.Wide), c.Native) << c.Label;
    }
}

TEST(PathTest, LoneSurrogatesBecomeReplacementCharacter) {
    // The literals are split because a hex escape would otherwise take in the b as another digit.
    EXPECT_EQ(NativePath(u"a\xD800"
                         u"b"),
              "a\xEF\xBF\xBD"
              "b");
    // DC10 is outside DC80 to DCFF, the units that stand for raw bytes, so it has no byte to
    // return to.
    EXPECT_EQ(NativePath(u"\xDC10"), "\xEF\xBF\xBD");
}

TEST(PathTest, ProgramFolderIsTheTestsFolder) {
    EXPECT_EQ(NativePath(ProgramFolder()), std::string(ZEPLO_BINARY_DIR) + "/tests");
}

TEST(PathTest, JoinAndParent) {
    EXPECT_EQ(JoinPath(u"/a", u"b"), u"/a/b");
    EXPECT_EQ(JoinPath(u"/", u"b"), u"/b");
    EXPECT_EQ(JoinPath(u"", u"b"), u"b");
    EXPECT_EQ(ParentPath(u"/a/b"), u"/a");
    EXPECT_EQ(ParentPath(u"/a"), u"/");
    EXPECT_EQ(ParentPath(u"a"), u"");
}

} // namespace
} // namespace zeplo
