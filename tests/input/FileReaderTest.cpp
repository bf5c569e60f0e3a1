/*
 * Checks opening, seeking, reading and locking in FileReader against a real sixteen-byte file. The
 * fixture writes that file before each test body, and the tests then follow one position through
 * it, so later expectations depend on the order of the earlier calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "input/FileReader.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo {
namespace {

class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A name that is not ASCII goes through the wide-path conversion for real.
        path_ = WidePath(folder_ + "/t\xC3\xA9st.bin");
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a test opens it.
        std::ofstream(NativePath(path_), std::ios::binary) << "0123456789abcdef";
    }

    // Must stay above folder_, which is initialised from it in declaration order.
    test::TempFolder temp_;
    const std::string folder_ = temp_.Native();
    std::u16string path_;
};

TEST_F(FileReaderTest, ClosedReaderAnswersWithoutAFile) {
    FileReader reader;
    char buffer[4];
    // Starts non-zero, so the 0 expected below shows that even a failed Read sets the count.
    uint32_t got = 7;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Seek(0, SeekOrigin::Begin), NoPosition);
    EXPECT_FALSE(reader.Read(buffer, 4, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(reader.GetSize(), 0u);
    EXPECT_EQ(NoPosition, 0x7FFFFFFFFFFFFFFFull);

    EXPECT_FALSE(reader.Open(WidePath(folder_ + "/missing.mp3")));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Seek(0, SeekOrigin::End), NoPosition);
}

TEST_F(FileReaderTest, SeeksAndReadsWithinTheFile) {
    FileReader reader;
    ASSERT_TRUE(reader.Open(path_));
    EXPECT_FALSE(reader.Open(path_)); // must be closed first
    EXPECT_EQ(reader.GetSize(), 16u);
    EXPECT_EQ(reader.Seek(0, SeekOrigin::End), 16u);
    EXPECT_EQ(reader.Seek(-6, SeekOrigin::End), 10u);
    char buffer[8] = {};
    uint32_t got = 0;
    ASSERT_TRUE(reader.Read(buffer, 8, &got));
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(buffer, got), "abcdef");
    ASSERT_TRUE(reader.Read(buffer, 8, &got)); // the end is success with nothing read
    EXPECT_EQ(got, 0u);
    // The empty read left the position at 16, and 16 - 3 = 13.
    EXPECT_EQ(reader.Seek(-3, SeekOrigin::Current), 13u);
    EXPECT_EQ(reader.Seek(2, SeekOrigin::Begin), 2u);
    EXPECT_EQ(reader.Seek(-1, SeekOrigin::Begin), NoPosition);

    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Seek(0, SeekOrigin::Begin), NoPosition);
    ASSERT_TRUE(reader.Open(path_));
    ASSERT_TRUE(reader.Read(buffer, 3, &got));
    EXPECT_EQ(std::string(buffer, got), "012");
}

TEST_F(FileReaderTest, HeldLockKeepsOtherThreadsOutButLetsItsOwnerIn) {
    FileReader reader;
    ASSERT_TRUE(reader.Open(path_));
    std::atomic<bool> otherDone{false};
    reader.Lock.Enter();
    // A search holds the lock across its own calls.
    EXPECT_EQ(reader.Seek(4, SeekOrigin::Begin), 4u);
    std::thread other([&] {
        char byte = 0;
        uint32_t got = 0;
        reader.Read(&byte, 1, &got);
        otherDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A slow start of the thread also leaves this false, so the sleep cannot cause a false alarm.
    EXPECT_FALSE(otherDone);
    char buffer[2] = {};
    uint32_t got = 0;
    ASSERT_TRUE(reader.Read(buffer, 2, &got));
    EXPECT_EQ(std::string(buffer, got), "45"); // the other thread has not moved the file
    // Must come before join: the other thread needs the lock to finish its Read.
    reader.Lock.Leave();
    other.join();
    EXPECT_TRUE(otherDone);
    // 4 from the seek, 2 read here and 1 there.
    EXPECT_EQ(reader.Seek(0, SeekOrigin::Current), 7u);
}

} // namespace
} // namespace zeplo
