/*
 * Checks that the lock screen is told of the player's start exactly once when it listens, and that
 * the rotation comes from the stored setting while there is no main window.
 */
#include "device/LockScreen.h"

#include "gfx/DisplayOrientation.h"
#include "platform/files/TempFolder.h"
#include "platform/ipc/MessageSocket.h"
#include "platform/system/ScopedVariable.h"
#include "platform/window/MessageQueue.h"
#include "shell/AppState.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

TEST(LockScreenTest, MorvaneHearsTheStartWhenItRunsAndNothingFailsWhenItDoesNot) {
    test::TempFolder runtime;
    test::ScopedVariable folder("XDG_RUNTIME_DIR", runtime.Native().c_str());
    // Must simply return. Were this notice kept for later, it would turn up as a second message
    // below.
    NotifyMorvane(MSG_PLAYER_STARTED, 0); // no lock screen: nothing to send to

    MessageQueue queue;
    MessageListener morvane;
    ASSERT_EQ(morvane.Claim("Morvane", PostedMessage{}), ClaimResult::Claimed);
    ASSERT_TRUE(morvane.Start(queue, [](const PostedMessage&) { return true; }));
    NotifyMorvane(MSG_PLAYER_STARTED, 0);
    Message message;
    ASSERT_TRUE(queue.GetWithin(message, 2000));
    EXPECT_EQ(message.message, 0x8028u);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 0);
    EXPECT_FALSE(queue.GetWithin(message, 100)) << "once";
    morvane.Close();
}

TEST(LockScreenTest, WithoutTheWindowSystemsWordTheRotationIsTheCommandLines) {
    ASSERT_EQ(MainWindow, nullptr);
    // DMDO_0 comes last, so the loop leaves the orientation unrotated.
    for (const int32_t code : {DMDO_90, DMDO_180, DMDO_270, DMDO_0}) {
        SetDisplayOrientation(code);
        EXPECT_EQ(ReadRotation(), code);
    }
}

} // namespace
} // namespace zeplo
