/*
 * Exercises File and the folder functions against real files, each test in its own TempFolder.
 * Data is written through one File and read back through another, so the checks see what reached
 * the file and not one object's state. Failures are checked by return value and, where the cause
 * matters, by errno straight after the failing call. The name test also goes through FileFind and
 * JoinPath, the path a listed file takes until it is opened.
 */
#include "platform/files/File.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileFind.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo {
namespace {

TEST(FileTest, WriteThenReadSeekAndSize) {
    test::TempFolder temp;
    const std::u16string path = temp.Wide(u"data.bin");
    File out;
    ASSERT_TRUE(out.OpenWrite(path));
    ASSERT_TRUE(out.Write("0123456789", 10));
    EXPECT_TRUE(out.Sync());
    EXPECT_TRUE(out.Close());

    File in;
    ASSERT_TRUE(in.OpenRead(path));
    EXPECT_EQ(in.Size(), 10);
    // Three bytes before the end of ten is offset 7, which leaves "789" to read.
    EXPECT_EQ(in.Seek(-3, File::Origin::End), 7);
    char buffer[8] = {};
    uint32_t got = 0;
    // Asks for 8 bytes with only 3 left: meeting the end early still succeeds, and got tells how
    // much of the buffer is filled.
    ASSERT_TRUE(in.ReadFull(buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "789");
    ASSERT_TRUE(in.Read(buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u) << "end of file is a successful read of nothing";
    EXPECT_EQ(in.Seek(2, File::Origin::Begin), 2);
    EXPECT_EQ(in.Seek(3, File::Origin::Current), 5);
    // A position before the start is refused with -1.
    EXPECT_EQ(in.Seek(-1, File::Origin::Begin), -1);
    EXPECT_FALSE(in.Write("x", 1)) << "opened for reading only";

    // Opening for writing empties the file.
    ASSERT_TRUE(out.OpenWrite(path));
    EXPECT_EQ(out.Size(), 0);
}

TEST(FileTest, LockedWriteNeverEmptiesAFileAnotherHolderHasOpen) {
    test::TempFolder temp;
    const std::u16string path = temp.Wide(u"held.log");
    File holder;
    ASSERT_TRUE(holder.OpenWriteLocked(path));
    ASSERT_TRUE(holder.Write("kept", 4));
    File second;
    // The refusal must come before any emptying of the file: the reader below still finds the 4
    // bytes of the holder. Reading needs no lock, so OpenRead succeeds meanwhile.
    EXPECT_FALSE(second.OpenWriteLocked(path));
    EXPECT_EQ(errno, EWOULDBLOCK);
    File reader;
    ASSERT_TRUE(reader.OpenRead(path));
    EXPECT_EQ(reader.Size(), 4);
    // Closing gives up the lock, and the File that was refused can then try again.
    holder.Close();
    EXPECT_TRUE(second.OpenWriteLocked(path));
    EXPECT_EQ(second.Size(), 0) << "the next owner starts a fresh file";
}

TEST(FileTest, SeeksBeyondFourGigabytes) {
    test::TempFolder temp;
    File file;
    ASSERT_TRUE(file.OpenWrite(temp.Wide(u"sparse")));
    // 5 GiB, 5368709120, does not fit in 32 bits, so the shift has to be done on an int64_t. Only
    // one byte is written after the seek, and the size still counts the gap before it.
    const int64_t far = int64_t{5} << 30;
    ASSERT_EQ(file.Seek(far, File::Origin::Begin), far);
    ASSERT_TRUE(file.Write("z", 1));
    EXPECT_EQ(file.Size(), far + 1);
}

TEST(FileTest, RefusesWhatItCannotOpen) {
    test::TempFolder temp;
    File file;
    EXPECT_FALSE(file.OpenRead(temp.Wide(u"missing")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file.OpenRead(u""));
    // A NUL would make the kernel open the shorter name.
    ASSERT_TRUE(file.OpenWrite(temp.Wide(u"a")));
    file.Close();
    // The explicit length 3 keeps the NUL and the b; without it the string would end at "a", the
    // file that exists, and the test would prove nothing.
    EXPECT_FALSE(file.OpenRead(temp.Wide(std::u16string(u"a\0b", 3))));
    EXPECT_FALSE(file.IsOpen());
    uint32_t got = 1;
    char byte;
    // After a failed open the object answers calls with failure values: false from Read, -1 from
    // Seek and Size.
    EXPECT_FALSE(file.Read(&byte, 1, &got));
    EXPECT_EQ(file.Seek(0, File::Origin::Begin), -1);
    EXPECT_EQ(file.Size(), -1);
}

TEST(FileTest, NameThatIsNotUtf8IsListedAndOpened) {
    test::TempFolder temp;
    const std::string rawName = "caf\xE9 \xFF.mp3"; // Latin-1 bytes, as an old card may hold
    // Created with the plain system call so that the raw bytes reach the folder without passing
    // through the name conversion under test.
    const int fd = open(temp.Native(rawName).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "ID3", 3), 3);
    close(fd);

    FileFind find;
    ASSERT_TRUE(find.Open(temp.Wide(), u"*.mp3"));
    FoundFile entry;
    ASSERT_TRUE(find.Next(&entry));
    // Each byte that is not valid UTF-8 appears as 0xDC00 plus its value: E9 as DCE9, FF as DCFF.
    // Opening the file below works only if these turn back into the same bytes.
    EXPECT_EQ(entry.Name, u"caf\xDCE9 \xDCFF.mp3");
    EXPECT_FALSE(find.Next(&entry));

    File file;
    ASSERT_TRUE(file.OpenRead(JoinPath(temp.Wide(), entry.Name)));
    char buffer[3];
    uint32_t got = 0;
    ASSERT_TRUE(file.ReadFull(buffer, 3, &got));
    EXPECT_EQ(std::string(buffer, got), "ID3");
}

TEST(FileSystemTest, CreatesTreesRenamesAndRemoves) {
    test::TempFolder temp;
    const std::u16string deep = temp.Wide(u"a/b/c");
    ASSERT_TRUE(CreateFolderTree(deep, 0700));
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_TRUE(CreateFolderTree(deep)) << "an existing folder is fine";

    File file;
    ASSERT_TRUE(file.OpenWrite(temp.Wide(u"a/f")));
    file.Close();
    // f is a regular file, so no folder g can be made beneath it.
    EXPECT_FALSE(CreateFolderTree(temp.Wide(u"a/f/g"))) << "a file is in the way";
    EXPECT_FALSE(FolderExists(temp.Wide(u"a/f")));
    EXPECT_TRUE(PathExists(temp.Wide(u"a/f")));

    ASSERT_TRUE(RenamePath(temp.Wide(u"a/f"), temp.Wide(u"a/b/f")));
    EXPECT_FALSE(PathExists(temp.Wide(u"a/f")));
    EXPECT_TRUE(SyncFolder(temp.Wide(u"a/b")));
    EXPECT_TRUE(RemoveFile(temp.Wide(u"a/b/f")));
    EXPECT_FALSE(PathExists(temp.Wide(u"a/b/f")));
}

} // namespace
} // namespace zeplo
