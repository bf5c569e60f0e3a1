/*
 * Runs both ends of the message socket against each other: PostToWindow sends a datagram to a
 * named window, and a MessageListener claims that name, filters what arrives and puts accepted
 * messages on a MessageQueue. The fixture points XDG_RUNTIME_DIR at a temporary folder, which is
 * where sender and listener meet. Claim comes before Start, and DroppedCount tells what was
 * refused. Raw sockets and forked children play the senders and crashed owners that the normal
 * calls cannot produce.
 */
#include "platform/ipc/MessageSocket.h"
#include "platform/files/TempFolder.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zeplo {
namespace {

const PostedMessage kShow{0x8F01, 0, 0};

class MessageSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(runtime.empty());
        // Has to be set before the first claim or post, since the socket folder is looked up below
        // this directory.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    // Sends raw bytes, as a program that does not speak our layout would.
    static void SendRaw(const std::string& path, const void* data, size_t size) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        // A datagram is sent whole or not at all, so anything but the full size is an error.
        EXPECT_EQ(sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)),
                  static_cast<ssize_t>(size));
        close(fd);
    }

    std::string SocketFile() const { return runtime + "/zeplo/Zeplo"; }

    test::TempFolder folder_;
    const std::string runtime = folder_.Native();
};

bool AcceptOnly8013(const PostedMessage& m) {
    return m.message == 0x8013;
}

TEST(PostedMessageLayout, IsMessageThenWParamThenLParamLittleEndian) {
    uint8_t bytes[kPostedDatagramSize];
    EncodePostedMessage({0x11223344, 0x0102030405060708ull, -2}, bytes);
    // 4 bytes of message, 8 of wParam and 8 of lParam make 20; -2 in two's complement is FE
    // followed by seven FF.
    const uint8_t expected[kPostedDatagramSize] = {0x44, 0x33, 0x22, 0x11, 8,    7,    6,    5,    4,   3, 2,
                                                   1,    0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof(bytes)));
    const PostedMessage back = DecodePostedMessage(bytes);
    EXPECT_EQ(back.message, 0x11223344u);
    EXPECT_EQ(back.wParam, 0x0102030405060708ull);
    EXPECT_EQ(back.lParam, -2);
}

TEST(WindowNames, OnlyOnePlainPathElementIsAccepted) {
    EXPECT_TRUE(IsValidWindowName("Zeplo"));
    EXPECT_TRUE(IsValidWindowName("Morvane"));
    // A dot is refused anywhere in a name, not just as "." or "..".
    for (const char* bad : {"", ".", "..", "a/b", "../Zeplo", "Ze plo", "Zeplo.lock"}) {
        EXPECT_FALSE(IsValidWindowName(bad)) << bad;
    }
    // A bad name gives Failed, while a good name that nobody listens on gives NoWindow.
    EXPECT_EQ(PostToWindow("../x", {}), PostResult::Failed);
}

TEST_F(MessageSocketTest, DeliversAcceptedMessagesAndDropsEverythingElse) {
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 0, 0}), PostResult::NoWindow);
    MessageQueue queue;
    MessageListener listener;
    ASSERT_EQ(listener.Claim("Zeplo", kShow), ClaimResult::Claimed);
    ASSERT_TRUE(listener.Start(queue, AcceptOnly8013));

    struct stat info {};
    ASSERT_EQ(stat((runtime + "/zeplo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Delivered means that the socket took the datagram. The sender does not learn that the filter
    // refused it; only DroppedCount shows that.
    EXPECT_EQ(PostToWindow("Zeplo", {0x9999, 1, 1}), PostResult::Delivered); // taken, then refused
    uint8_t good[kPostedDatagramSize];
    EncodePostedMessage({0x8013, 1, 2}, good);
    SendRaw(SocketFile(), good, sizeof(good) - 1); // short
    uint8_t longer[kPostedDatagramSize + 4] = {};
    std::memcpy(longer, good, sizeof(good));
    SendRaw(SocketFile(), longer, sizeof(longer)); // long, with a valid message in front
    // Sent last on purpose: a Unix datagram socket keeps the order, so once this message is on the
    // queue the three bad ones before it have been handled and the count below needs no wait.
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 7, -9}), PostResult::Delivered);

    Message m;
    ASSERT_TRUE(queue.GetWithin(m, 2000));
    EXPECT_EQ(m.message, 0x8013u);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, -9);
    EXPECT_FALSE(queue.GetWithin(m, 100));
    // The refused number, the short datagram and the long one.
    EXPECT_EQ(listener.DroppedCount(), 3u);

    listener.Close();
    EXPECT_FALSE(std::filesystem::exists(SocketFile()));
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 0, 0}), PostResult::NoWindow);
}

// A second start hands its path over: the text goes to the receiver before its message is posted.
TEST_F(MessageSocketTest, AMessageWithATextHandsTheTextOverFirst) {
    MessageQueue queue;
    MessageListener listener;
    ASSERT_EQ(listener.Claim("Zeplo", kShow), ClaimResult::Claimed);
    std::vector<std::string> texts;
    // Atomic because the loop below reads it while later messages may still be coming in; texts is
    // read only after the last message has arrived.
    std::atomic<size_t> received{0};
    ASSERT_TRUE(listener.Start(queue, AcceptOnly8013, [&](const PostedMessage& m) {
        texts.push_back(m.text);
        ++received;
    }));
    const std::string path = "/home/u/Music/\xff not UTF-8/Caf\xc3\xa9.mp3";
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 5, 0, path}), PostResult::Delivered);
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 6, 0, std::string(kPostedTextMax, 'x')}), PostResult::Delivered);
    // One byte over the limit already fails at the sender, so this message never reaches the
    // listener and does not count as dropped.
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 7, 0, std::string(kPostedTextMax + 1, 'x')}),
              PostResult::Failed);
    // Built by hand to get past the sender's own length check: a full header and one byte of text
    // too many.
    std::string tooLong(kPostedDatagramSize + kPostedTextMax + 1, '\0');
    EncodePostedMessage({0x8013, 8, 0}, *reinterpret_cast<uint8_t(*)[kPostedDatagramSize]>(tooLong.data()));
    SendRaw(SocketFile(), tooLong.data(), tooLong.size());
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 9, 0}), PostResult::Delivered);

    Message m;
    std::vector<uint64_t> posted;
    while (posted.size() < 3 && queue.GetWithin(m, 2000)) {
        posted.push_back(m.wParam);
        if (m.wParam == 5) {
            // At least one, not exactly one, because the text of message 6 may have been handed
            // over by now too.
            EXPECT_GE(received.load(), 1u) << "the text is there before its message";
        }
    }
    EXPECT_EQ(posted, (std::vector<uint64_t>{5, 6, 9}));
    // Three messages were posted but only two texts came: a message without a text does not call
    // the receiver.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], path) << "the bytes as they were sent";
    EXPECT_EQ(texts[1].size(), kPostedTextMax);
    EXPECT_EQ(listener.DroppedCount(), 1u);
}

TEST_F(MessageSocketTest, AnotherUsersMessageIsDropped) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a sender of another user needs root";
    }
    MessageQueue queue;
    MessageListener listener;
    ASSERT_EQ(listener.Claim("Zeplo", kShow), ClaimResult::Claimed);
    ASSERT_TRUE(listener.Start(queue, AcceptOnly8013));

    // The child reaches the socket as root, then becomes another user before it sends: the
    // credentials the kernel attaches are those of the moment of sending.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", SocketFile().c_str());
        const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        // The order matters: the folder is open to its owner only, so the connection is made while
        // still root, and the group is changed before the user because setuid gives up the right
        // to change it.
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            setgid(65534) != 0 || setuid(65534) != 0) {
            // _exit keeps the child from going on with the test and from running the exit handlers
            // it inherited. Codes 3 and 4 tell a failed preparation from a failed send.
            _exit(3);
        }
        uint8_t bytes[kPostedDatagramSize];
        EncodePostedMessage({0x8013, 1, 1}, bytes);
        _exit(send(fd, bytes, sizeof(bytes), 0) == static_cast<ssize_t>(sizeof(bytes)) ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the foreign sender could not send";

    Message m;
    EXPECT_FALSE(queue.GetWithin(m, 200));
    // The child's send succeeded, so the refusal happened in the listener and not in the kernel.
    EXPECT_EQ(listener.DroppedCount(), 1u);
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 0, 0}), PostResult::Delivered) << "the listener goes on";
    EXPECT_TRUE(queue.GetWithin(m, 2000));
}

TEST_F(MessageSocketTest, ASecondClaimGreetsTheLiveOwnerAndAStaleSocketIsReplaced) {
    {
        // The block destroys the queue and both listeners, so that the name is free before the
        // crash below is played.
        MessageQueue queue;
        MessageListener first;
        ASSERT_EQ(first.Claim("Zeplo", kShow), ClaimResult::Claimed);
        ASSERT_TRUE(first.Start(queue, [](const PostedMessage& m) { return m.message == kShow.message; }));
        MessageListener second;
        // The failed claim also posts kShow to the owner, which is the message the queue receives
        // next.
        EXPECT_EQ(second.Claim("Zeplo", kShow), ClaimResult::OtherRunning);
        Message m;
        ASSERT_TRUE(queue.GetWithin(m, 2000));
        EXPECT_EQ(m.message, kShow.message);
    }
    // A crashed run leaves its socket file behind with nobody reading it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MessageListener crashing;
        // No destructor runs on _exit, so the socket file stays, while the kernel closes the
        // socket itself.
        _exit(crashing.Claim("Zeplo", kShow) == ClaimResult::Claimed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(SocketFile()));
    // The file alone does not count as a window: nobody has the socket open.
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 0, 0}), PostResult::NoWindow);
    MessageListener next;
    EXPECT_EQ(next.Claim("Zeplo", kShow), ClaimResult::Claimed);
    // Start was not called: after Claim the socket is bound, and the kernel holds messages until
    // they are read.
    EXPECT_EQ(PostToWindow("Zeplo", {0x8013, 0, 0}), PostResult::Delivered);
}

TEST_F(MessageSocketTest, OfManyStartingAtOnceExactlyOneWins) {
    // Over a stale socket, the riskiest moment: each starter would remove what it finds.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MessageListener crashing;
        _exit(crashing.Claim("Zeplo", kShow) == ClaimResult::Claimed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    constexpr int kStarters = 8;
    // The array outlives all the threads, so the winner still holds its claim while the others
    // try.
    MessageListener listeners[kStarters];
    ClaimResult results[kStarters];
    std::thread starters[kStarters];
    for (int i = 0; i < kStarters; ++i) {
        // i is captured by value because the loop goes on changing it; each thread writes only its
        // own result, so no lock is needed.
        starters[i] = std::thread([&, i] { results[i] = listeners[i].Claim("Zeplo", kShow); });
    }
    for (std::thread& t : starters) {
        t.join();
    }
    int claimed = 0;
    for (const ClaimResult r : results) {
        claimed += r == ClaimResult::Claimed ? 1 : 0;
        // A loser has to see the winner as OtherRunning; losing the race is not a failure.
        EXPECT_NE(r, ClaimResult::Failed);
    }
    EXPECT_EQ(claimed, 1);
}

TEST_F(MessageSocketTest, AFolderOpenToOthersIsTightenedAndOneOfAnotherOwnerOrALinkRefused) {
    const std::string folder = runtime + "/zeplo";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // mkdir takes the umask off its mode, so the wide permissions have to be set again.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(MessageSocketFolder(FolderUse::Create), folder);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_EQ(MessageSocketFolder(FolderUse::Create), "") << "a folder of another user is not trusted";
        EXPECT_EQ(MessageSocketFolder(FolderUse::Find), "");
    }
    std::filesystem::remove_all(folder);
    ASSERT_EQ(symlink("/tmp", folder.c_str()), 0);
    EXPECT_EQ(MessageSocketFolder(FolderUse::Create), "") << "a link is never followed";
    MessageListener listener;
    // With the folder refused the claim fails as a whole instead of using another place.
    EXPECT_EQ(listener.Claim("Zeplo", kShow), ClaimResult::Failed);
}

} // namespace
} // namespace zeplo
