/*
 * Checks the debug log from its start-up to its closing line. One group copies the test program
 * into a folder of its own and runs it with an environment variable set; in that copy ChildCheck
 * compares the log's path with the expected one and exits before any test, and the parent reads
 * the exit status and the file left behind. A second group opens a log in a temporary folder,
 * writes to it, closes it and parses it with ReadLines, MessageOf and HasLinePrefix. The last
 * tests cover the exit handler and a file that cannot be created. The open log is shared by the
 * whole process, so tests close it before reading.
 */
#include "shell/DebugLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/files/File.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"
#include "platform/registry/Registry.h"
#include "platform/system/ScopedVariable.h"
#include "platform/system/UserFolders.h"

namespace zeplo {
namespace {

// The log's lines (without CR LF) from its UTF-8 bytes; a line without its CR LF, or bytes that are not
// UTF-8, fail the test.
std::vector<std::u16string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    std::u16string text;
    for (size_t i = 0; i < raw.size();) {
        const auto lead = static_cast<uint8_t>(raw[i]);
        // The lead byte alone gives the sequence length. For C3 A9 it is 2, the mask 0xFF >> 3
        // keeps the low five bits (3), and the next byte adds six more: 3 << 6 | 0x29 = 0xE9.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Refuses stray continuation bytes (80 to BF), the overlong leads C0 and C1, and leads
        // above F4, which would pass the end of Unicode.
        EXPECT_TRUE(lead < 0x80 || (lead >= 0xC2 && lead < 0xF5)) << "not UTF-8 at byte " << i;
        uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length && i + k < raw.size(); ++k) {
            EXPECT_EQ(static_cast<uint8_t>(raw[i + k]) & 0xC0, 0x80) << "not UTF-8 at byte " << i + k;
            c = (c << 6) | (static_cast<uint8_t>(raw[i + k]) & 0x3F);
        }
        // Code points past 0xFFFF take two UTF-16 units. U+1F3B5 less 0x10000 is 0xF3B5; its upper
        // ten bits give D83C and its lower ten DFB5.
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // After the loop, start is just past the last CR LF. Any text left there is a line without its
    // end.
    EXPECT_EQ(start, text.size()) << "the log ends with a whole line";
    return lines;
}

// The message part of a line: what follows "hh:mm:ss \t<memory> \t".
std::u16string MessageOf(const std::u16string& line) {
    // The second search starts behind the first separator, so a later " \t" inside the message
    // does not cut it. With no separator at all, npos + 2 wraps round to 1, and the search from
    // there finds nothing either.
    const size_t second = line.find(u" \t", line.find(u" \t") + 2);
    return second == std::u16string::npos ? u"<malformed>" : line.substr(second + 2);
}

// Converts to a byte string so that gtest prints readable text when a comparison fails.
std::string Narrow(const std::u16string& text) {
    return NativePath(text);
}

bool IsDigits(std::u16string_view text) {
    return !text.empty() && text.find_first_not_of(u"0123456789") == std::u16string_view::npos;
}

// "hh:mm:ss \t<decimal> \t": a valid time, then the memory figure.
bool HasLinePrefix(const std::u16string& line) {
    const std::u16string_view view = line;
    // The length test comes first because the fixed positions read here and below rely on it.
    if (view.size() < 14 || view[2] != u':' || view[5] != u':' || view.substr(8, 2) != u" \t") {
        return false;
    }
    for (size_t at : {0, 3, 6}) {
        if (!IsDigits(view.substr(at, 2))) {
            return false;
        }
    }
    // Turns two characters into a number, '0' and '9' into 9. It relies on the digit checks in the
    // loop above.
    const auto number = [&](size_t at) { return (view[at] - u'0') * 10 + (view[at + 1] - u'0'); };
    const size_t end = view.find(u" \t", 10);
    // The memory figure starts at position 10, must consist of digits and may not begin with 0,
    // which rules out both a zero figure and zero padding.
    return number(0) < 24 && number(3) < 60 && number(6) < 60 && end != std::u16string_view::npos &&
           IsDigits(view.substr(10, end - 10)) && view[10] != u'0';
}

// The checks below run in a copy of this program in a folder of its own, since the test processes
// started side by side from one folder would otherwise share (and contend for) one log.
constexpr char kChildCheck[] = "ZEPLO_LOG_CHILD_CHECK";

// In a copy started by the tests below: report whether the log is the program folder's ("owner"), the
// state folder's ("state") or off ("none"), and end before any test runs.
class ChildCheck : public ::testing::Environment {
public:
    void SetUp() override {
        // In an ordinary run the variable is not set, and this environment does nothing.
        const char* check = std::getenv(kChildCheck);
        if (check == nullptr) {
            return;
        }
        const std::string_view want = check;
        const std::u16string expected = want == "owner"   ? JoinPath(ProgramFolder(), u"zeplo.log")
                                        : want == "state" ? JoinPath(StateFolder(), u"zeplo/zeplo.log")
                                                          : std::u16string();
        // Nothing here opens a log: the path compared is the one the program's own start-up chose
        // before gtest got this far.
        const bool passed = DebugLogPath() == expected;
        // _Exit runs neither exit handlers nor destructors, so the log is closed by hand first;
        // that close writes the "quit" line the parent looks for.
        DebugLogClose();
        std::_Exit(passed ? 0 : 1);
    }
};
::testing::Environment* const childCheck = ::testing::AddGlobalTestEnvironment(new ChildCheck);

class DebugLogStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = std::filesystem::path(temp_.Native()) / "bin";
        std::filesystem::create_directories(bin_);
        // On Linux this link leads to the running executable. The copy sees its own folder as the
        // program folder and so has a log of its own.
        std::filesystem::copy_file("/proc/self/exe", bin_ / "copy");
    }
    // Runs the copy with the given expectation, its state folder in the test's folder; true when it held.
    bool RunCopy(const char* expectation) {
        // The assignments before the program name set the variables for that one command only.
        // Single quotes keep a path with spaces in one piece, and the copy's output is thrown
        // away.
        const std::string command = std::string(kChildCheck) + "=" + expectation + " XDG_STATE_HOME='" +
                                    temp_.Native("state") + "' '" + (bin_ / "copy").string() +
                                    "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    std::string LogPath() const { return (bin_ / "zeplo.log").string(); }

    test::TempFolder temp_;
    std::filesystem::path bin_;
};

TEST_F(DebugLogStartTest, OpenedBeforeMainInTheProgramFolder) {
    ASSERT_TRUE(RunCopy("owner"));
    const std::vector<std::u16string> lines = ReadLines(LogPath());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(MessageOf(lines.back()), u"quit");
}

// An installed copy writes nothing beside itself, however writable its folder: the log is the state
// folder's, so uninstalling leaves the prefix as it was.
TEST_F(DebugLogStartTest, AnInstalledCopyLogsInTheStateFolderOnly) {
    // The marker file beside the copy is all that differs from the test above. The temporary
    // stream is closed at the end of the statement, so the file is complete before the copy
    // starts.
    std::ofstream(bin_ / "zeplo-installed") << "installed\n";
    ASSERT_TRUE(RunCopy("state"));
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    const std::vector<std::u16string> lines = ReadLines(temp_.Native("state/zeplo/zeplo.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(MessageOf(lines.back()), u"quit");
}

TEST_F(DebugLogStartTest, ASecondCopyLeavesTheRunningCopysLogAlone) {
    // Plays the copy that is already running: it stays open, and keeps its lock, until the end of
    // the test. The started copy then has to report an empty log path.
    File running;
    ASSERT_TRUE(running.OpenWriteLocked(WidePath(LogPath())));
    ASSERT_TRUE(running.Write("kept", 4));
    ASSERT_TRUE(RunCopy("none"));
    File reader;
    ASSERT_TRUE(reader.OpenRead(WidePath(LogPath())));
    EXPECT_EQ(reader.Size(), 4) << "the second copy neither emptied nor wrote the held log";
}

class DebugLogFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DebugLogOpen(WidePath(path_))); }
    void TearDown() override { DebugLogClose(); }

    // Closing comes before reading, so each result ends with the "quit" line, and tests count one
    // line more than they logged.
    std::vector<std::u16string> CloseAndRead() {
        DebugLogClose();
        return ReadLines(path_);
    }

    // Must stay ahead of path_, whose initialiser uses it.
    test::TempFolder temp_;
    std::string path_ = temp_.Native("zeplo.log");
};

TEST_F(DebugLogFileTest, LineFormatAndClosingLine) {
    Log(u" zeplo v0.10");
    const std::vector<std::u16string> lines = CloseAndRead();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(HasLinePrefix(lines[0])) << Narrow(lines[0]);
    // The message begins with a space of its own, which has to survive behind the prefix's tab.
    EXPECT_EQ(MessageOf(lines[0]), u" zeplo v0.10");
    EXPECT_EQ(MessageOf(lines[1]), u"quit");
    Log(u"after close");
    EXPECT_EQ(ReadLines(path_).size(), 2u) << "lines after the close are dropped";
}

TEST_F(DebugLogFileTest, EachOpenEmptiesThePreviousLog) {
    Log(u"old run");
    DebugLogClose();
    ASSERT_TRUE(DebugLogOpen(WidePath(path_)));
    Log(u"new run");
    const std::vector<std::u16string> lines = CloseAndRead();
    // Had the second open appended, the first run's text and its "quit" would make four lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0]), u"new run");
}

TEST_F(DebugLogFileTest, WidePrintfConventions) {
    Log(u"%02d:%02d", 9, 5);
    Log(u"Power State: 0x%0X LCD %d", 0x12AB, 1);
    // 4000000000 does not fit a signed 32-bit int, so %u must read it as unsigned. The last two
    // fields pad 42 to five places, on the left and then on the right.
    Log(u"%x %X %u %i %5d|%-5d|", 255, 255, 4000000000u, -7, 42, 42);
    Log(u"DY=%f %.2f", 1.5, 2.0 / 3);
    Log(u"f:%s <%s> %c %%", u"/music/\u00E9t\u00E9", u"\U0001F3B5", u'Z');
    Log(u"%ld %llu %lx", -1L, 18446744073709551615ull, 0xABCDEFul);
    // The precision in %.2s cuts the text to two characters, and a null string prints as "(null)".
    Log(u"%-4s|%4s|%.2s|%s", u"ab", u"ab", u"abcdef", static_cast<const char16_t*>(nullptr));
    // A star takes the width from the arguments: 4 and 1 give three spaces and 1, while 3 and 2
    // with the minus flag give 2 and two spaces.
    Log(u"%*d|%-*d|", 4, 1, 3, 2);
    Log(u"%s", u"%d%s%n stays as text");
    Log(u"unknown %q and a trailing %");
    const std::vector<std::u16string> expected = {
        u"09:05",
        u"Power State: 0x12AB LCD 1",
        u"ff FF 4000000000 -7    42|42   |",
        u"DY=1.500000 0.67",
        u"f:/music/\u00E9t\u00E9 <\U0001F3B5> Z %",
        u"-1 18446744073709551615 abcdef",
        u"ab  |  ab|ab|(null)",
        u"   1|2  |",
        u"%d%s%n stays as text",
        u"unknown %q and a trailing %",
        u"quit",
    };
    const std::vector<std::u16string> lines = CloseAndRead();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(Narrow(MessageOf(lines[i])), Narrow(expected[i]));
    }
}

TEST_F(DebugLogFileTest, LongMessagesAreCutAndKeepTheirLineEnd) {
    const std::u16string full = std::u16string(250, u'b') + u"cdefghijk";
    Log(u"%s", std::u16string(1000, u'a').c_str());
    Log(u"%s%s", std::u16string(250, u'b').c_str(), u"cdefghijk");
    Log(u"%500d", 1);
    Log(u"short");
    std::vector<std::u16string> lines = CloseAndRead();
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < 3; ++i) {
        // 259 units with CR LF leave 257 for the prefix and the message together. How much of the
        // message fits depends on the number of digits in the memory figure, so the texts below
        // are compared only as far as they got.
        EXPECT_EQ(lines[i].size() + 2, 259u) << "the line buffer is full, CR LF included; line " << i;
    }
    EXPECT_EQ(MessageOf(lines[0]), std::u16string(MessageOf(lines[0]).size(), u'a'));
    const std::u16string cut = MessageOf(lines[1]);
    EXPECT_EQ(cut, full.substr(0, cut.size()));
    EXPECT_EQ(MessageOf(lines[3]), u"short");

    // A surrogate pair that would straddle the cut is left out whole.
    const size_t prefix = lines[3].size() - 5;
    ASSERT_TRUE(DebugLogOpen(WidePath(path_)));
    // Fills the line up to one unit before the limit, while the pair needs two. With a prefix of
    // 16, for example, that is 240 letters and one unit of room.
    Log(u"%s\U0001F3B5", std::u16string(257 - prefix - 1, u'c').c_str());
    lines = CloseAndRead();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0]), std::u16string(257 - prefix - 1, u'c'));
}

TEST_F(DebugLogFileTest, LinesOfDifferentThreadsNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread has its own letter and length, so a piece of another thread's line
            // cannot pass unnoticed: thread 3 writes 130 times D.
            const std::u16string filler(100 + t * 10, static_cast<char16_t>(u'A' + t));
            for (int i = 0; i < kLines; ++i) {
                Log(u"T%d %d %s", t, i, filler.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::u16string> lines = CloseAndRead();
    // 8 * 400 messages plus the closing line make 3201.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines + 1));
    std::vector<int> next(kThreads, 0);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(HasLinePrefix(lines[i])) << Narrow(lines[i]);
        const std::u16string message = MessageOf(lines[i]);
        ASSERT_GE(message.size(), 4u);
        // The thread number is read as a single digit, so kThreads must not exceed 10. In "T3 17
        // DDD" the line counter starts at index 3 and runs to the next space.
        const int t = message[1] - u'0';
        ASSERT_TRUE(message[0] == u'T' && t >= 0 && t < kThreads && message[2] == u' ') << Narrow(message);
        const size_t space = message.find(u' ', 3);
        ASSERT_NE(space, std::u16string::npos) << Narrow(message);
        // Lines of different threads may alternate freely, but each thread's own counter must rise
        // by one without a gap.
        EXPECT_EQ(message.substr(3, space - 3), WidePath(std::to_string(next[t]++)))
            << "each thread in order";
        EXPECT_EQ(message.substr(space + 1), std::u16string(100 + t * 10, static_cast<char16_t>(u'A' + t)));
    }
}

TEST_F(DebugLogFileTest, RegistryProblemsAreLogged) {
    test::TempFolder config;
    test::ScopedVariable configVariable("XDG_CONFIG_HOME", config.Native().c_str());
    std::filesystem::create_directories(config.Native("zeplo"));
    // The store file has to be in place before the reload, so that the next registry access comes
    // upon the unreadable text.
    std::ofstream(config.Native("zeplo/user.reg")) << "garbage\n";
    RegistryReload();
    RegistryKey key;
    EXPECT_EQ(key.Create(RegistryHive::CurrentUser, u"Software\\Nuvik\\Zeplo"), RegistryResult::Success);
    RegistryReload();
    const std::vector<std::u16string> lines = CloseAndRead();
    // One report and the closing line: the second reload must not bring up the problem again.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(MessageOf(lines[0]).find(u"moved aside"), std::u16string::npos) << Narrow(lines[0]);
}

TEST(DebugLogExitTest, ExitHandlerWritesQuit) {
    test::TempFolder temp;
    const std::string path = temp.Native("zeplo.log");
    // The statement runs in a child process, which leaves through std::exit without closing the
    // log. The "quit" line in the file can therefore come only from a handler that runs at exit.
    EXPECT_EXIT(
        {
            DebugLogOpen(WidePath(path));
            Log(u"last words");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<std::u16string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0]), u"last words");
    EXPECT_EQ(MessageOf(lines[1]), u"quit");
}

TEST(DebugLogExitTest, UncreatableFileTurnsTheLogOff) {
    EXPECT_FALSE(DebugLogOpen(u"/nonexistent-folder/zeplo.log"));
    // A failed open leaves an empty path, and Log then returns 0 instead of failing, so callers
    // need no check.
    EXPECT_EQ(DebugLogPath(), u"");
    EXPECT_EQ(Log(u"dropped %d", 1), 0);
}

} // namespace
} // namespace zeplo
