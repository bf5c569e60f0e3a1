/*
 * Checks DecodeOperatorName, which turns the UTF-8 bytes of an operator name into UTF-16, with a
 * table of valid, malformed and control bytes and with names around the length limit.
 */
#include <gtest/gtest.h>

#include "platform/phonestatus/PhoneStatusSource.h"

namespace zeplo {
namespace {

TEST(OperatorNameTest, DecodesWhatTheNetworkSendsSafely) {
    struct Case {
        std::string utf8;
        std::u16string name;
    };
    // Malformed input gives one U+FFFD per byte: the cut sequence E2 82 yields two. Newline and
    // tab each become a space.
    const std::vector<Case> cases = {
        {"Telekom.de", u"Telekom.de"},
        {"T\xC3\xA9l\xC3\xA9phone", u"Téléphone"},
        {"\xE4\xB8\xAD\xE5\x9B\xBD\xE7\xA7\xBB\xE5\x8A\xA8", u"中国移动"},
        {"\xF0\x9F\x93\xB6 Net", u"\U0001F4F6 Net"},
        {"\xFF\xFE"
         "abc",
         u"\uFFFD\uFFFDabc"},
        {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"Line\nTwo\t%s%n", u"Line Two %s%n"},
        {"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeOperatorName(c.utf8), c.name) << c.utf8;
    }
}

TEST(OperatorNameTest, ALongNameIsCutAfterWholeCharacters) {
    EXPECT_EQ(DecodeOperatorName(std::string(1000, 'A')), std::u16string(kOperatorNameMaxUnits, u'A'));
    // One unit is left but the emoji needs two, so it is dropped whole.
    const std::u16string cut =
        DecodeOperatorName(std::string(kOperatorNameMaxUnits - 1, 'A') + "\xF0\x9F\x93\xB6");
    EXPECT_EQ(cut, std::u16string(kOperatorNameMaxUnits - 1, u'A')) << "no half of a surrogate pair";
}

} // namespace
} // namespace zeplo
