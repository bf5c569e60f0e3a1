/*
 * Checks that the clock text is rebuilt when the shown minute or the time format changes, and what
 * a refused format falls back to. Text and format are globals, so the fixture resets them around
 * each test.
 */
#include "library/StatusClock.h"

#include "shell/AppState.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

class StatusClock : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied so that a test's first update counts as a change.
        ClockText.clear();
        TimeFormat = kDefaultTimeFormat;
    }
    void TearDown() override { TimeFormat = kDefaultTimeFormat; }
};

TEST_F(StatusClock, ChangesOncePerShownMinute) {
    ASSERT_TRUE(UpdateClockAt({9, 5, 0}));
    EXPECT_EQ(ClockText, u"9:05");
    EXPECT_EQ(ClockImage.Height, LayoutMetrics.SmallFontHeight);
    EXPECT_GT(ClockImage.Width, 0);
    EXPECT_FALSE(UpdateClockAt({9, 5, 59})) << "the same minute";
    EXPECT_TRUE(UpdateClockAt({9, 6, 0}));
    EXPECT_EQ(ClockText, u"9:06");
}

TEST_F(StatusClock, FollowsTheTimeFormatSettingAndFallsBackWhenItIsRefused) {
    TimeFormat = u"hh:mm tt";
    ASSERT_TRUE(UpdateClockAt({21, 5, 0}));
    EXPECT_EQ(ClockText, u"09:05 PM");
    TimeFormat = u"'the time is' HH:mm:ss";
    // The time is unchanged, so the true result comes from the format alone.
    ASSERT_TRUE(UpdateClockAt({21, 5, 0}));
    EXPECT_EQ(ClockText, u"21:05") << "too long for the clock's 20 characters";
}

} // namespace
} // namespace zeplo
