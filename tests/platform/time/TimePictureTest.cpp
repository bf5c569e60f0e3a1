/*
 * Formats fixed times through picture strings and compares the text, including quoted literals and
 * results too long for the caller's buffer.
 */
#include "platform/time/TimePicture.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

std::u16string Format(std::u16string_view picture, TimeOfDay time, size_t capacity = 20) {
    // Starts non-empty so that a refusal is seen to clear the output rather than leave old text in
    // it.
    std::u16string out = u"stale";
    if (!FormatTimePicture(picture, time, capacity, out)) {
        EXPECT_TRUE(out.empty());
        return u"<refused>";
    }
    return out;
}

TEST(TimePicture, EachElementAndQuotedText) {
    const TimeOfDay morning{9, 5, 7};
    const TimeOfDay evening{21, 45, 30};
    const TimeOfDay midnight{0, 0, 0};
    const TimeOfDay noon{12, 1, 0};
    // Runs longer than two letters act like two, so "HHH:mmmm" gives "21:45". A doubled quote
    // yields an apostrophe inside or outside quoted text, and an unclosed quote runs to the end.
    const struct {
        std::u16string_view picture;
        TimeOfDay time;
        std::u16string_view expected;
    } cases[] = {
        {u"H':'mm", morning, u"9:05"},
        {u"HH:mm:ss", morning, u"09:05:07"},
        {u"H:m:s", morning, u"9:5:7"},
        {u"h:mm tt", evening, u"9:45 PM"},
        {u"hh:mm t", evening, u"09:45 P"},
        {u"h:mm tt", midnight, u"12:00 AM"},
        {u"h:mm tt", noon, u"12:01 PM"},
        {u"HHH:mmmm", evening, u"21:45"},
        {u"'h at' H", evening, u"h at 21"},
        {u"H 'o''clock'", morning, u"9 o'clock"},
        {u"H''mm", morning, u"9'05"},
        {u"'open", morning, u"open"},
        {u"", morning, u""},
        {u"Hx.m-", evening, u"21x.45-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.picture, c.time), c.expected) << std::string(c.picture.begin(), c.picture.end());
    }
}

TEST(TimePicture, AResultThatDoesNotFitWithItsTerminatorIsRefused) {
    const TimeOfDay time{10, 20, 30};
    // Eight characters and the terminator need a capacity of exactly 9.
    EXPECT_EQ(Format(u"HH:mm:ss", time, 9), u"10:20:30");
    EXPECT_EQ(Format(u"HH:mm:ss", time, 8), u"<refused>");
    // The 22 characters exceed the default capacity of 20.
    EXPECT_EQ(Format(u"'a very long clock text'", time), u"<refused>");
}

} // namespace
} // namespace zeplo
