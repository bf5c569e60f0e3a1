/*
 * Checks the debug log through the file it leaves behind: the line format, the printf conversions,
 * the cutting of long lines, writing from several threads, and opening and closing. The log is one
 * per process, so the fixture points it at a temporary file for each test and closes it
 * afterwards. Tests write with Log, close the log so that its final "quit" line is in the file,
 * then decode the bytes and compare the message part of each line.
 */
#include "app/DebugLog.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo {
namespace {

// The log's lines (without CR LF) from its UTF-16LE bytes; a line without its CR LF fails the test.
std::vector<std::u16string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    EXPECT_EQ(raw.size() % 2, 0u);
    std::u16string text;
    // The low byte comes first. Each byte goes through uint8_t because a negative char such as
    // 0xE9 would otherwise be sign-extended and fill the high byte with ones.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
    }
    std::vector<std::u16string> lines;
    size_t start = 0;
    // start moves past each CR LF, so it equals the text's size at the end unless an unfinished
    // line is left over. An empty or unreadable file gives no lines and passes here; callers catch
    // it by the line count.
    for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the log ends with a whole line";
    return lines;
}

// The message part of a line: what follows "hh:mm:ss \t<memory> \t".
std::u16string MessageOf(const std::u16string& line) {
    // In "12:00:00 \t512 \tquit" the first separator is at 8, the search goes on from 10 and finds
    // the second at 13, and the message starts at 15. Further separators stay part of the message.
    const size_t second = line.find(u" \t", line.find(u" \t") + 2);
    return second == std::u16string::npos ? u"<malformed>" : line.substr(second + 2);
}

std::string Narrow(const std::u16string& text) {
    return NativePath(text);
}

// Runs first in this program: the log was opened before main, in the program's folder.
TEST(DebugLogTest, OpenedBeforeMainInTheProgramFolder) {
    EXPECT_EQ(DebugLogPath(), JoinPath(ProgramFolder(), u"zeplo.log"));
}

class DebugLogFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DebugLogOpen(WidePath(path_))); }
    void TearDown() override { DebugLogClose(); }

    // Closing adds a "quit" line, so callers expect one line more than they logged. TearDown then
    // closes a second time, which has to stay harmless.
    std::vector<std::u16string> CloseAndRead() {
        DebugLogClose();
        return ReadLines(path_);
    }

    test::TempFolder temp_;
    std::string path_ = temp_.Native("zeplo.log");
};

TEST_F(DebugLogFileTest, LineFormatAndClosingLine) {
    Log(u" zeplo v0.10");
    const std::vector<std::u16string> lines = CloseAndRead();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        Narrow(lines[0]),
        std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] \t[1-9][0-9]* \t zeplo v0\\.10")))
        << Narrow(lines[0]);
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
    // Two lines mean that both "old run" and the "quit" of the first close are gone.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0]), u"new run");
}

TEST_F(DebugLogFileTest, WidePrintfConventions) {
    Log(u"%02d:%02d", 9, 5);
    Log(u"Power State: 0x%0X LCD %d", 0x12AB, 1);
    Log(u"%x %X %u %i %5d|%-5d|", 255, 255, 4000000000u, -7, 42, 42);
    Log(u"DY=%f %.2f", 1.5, 2.0 / 3);
    Log(u"f:%s <%s> %c %%", u"/music/\u00E9t\u00E9", u"\U0001F3B5", u'Z');
    Log(u"%ld %llu %lx", -1L, 18446744073709551615ull, 0xABCDEFul);
    Log(u"%-4s|%4s|%.2s|%s", u"ab", u"ab", u"abcdef", static_cast<const char16_t*>(nullptr));
    // Each star takes its width from the arguments: width 4 for the value 1, then width 3,
    // left-aligned, for the value 2.
    Log(u"%*d|%-*d|", 4, 1, 3, 2);
    // Conversions inside an argument are plain text and must not be expanded again.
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
        // 259 units with CR LF leave 257 for the time, the memory column and the message together.
        EXPECT_EQ(lines[i].size() + 2, 259u) << "the line buffer is full, CR LF included; line " << i;
    }
    EXPECT_EQ(MessageOf(lines[0]), std::u16string(MessageOf(lines[0]).size(), u'a'));
    const std::u16string cut = MessageOf(lines[1]);
    EXPECT_EQ(cut, full.substr(0, cut.size()));
    EXPECT_EQ(MessageOf(lines[3]), u"short");

    // A surrogate pair that would straddle the cut is left out whole.
    const size_t prefix = lines[3].size() - 5;
    ASSERT_TRUE(DebugLogOpen(WidePath(path_)));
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
            // Length and letter both depend on the thread: thread 3 writes 130 times "D". A mixed
            // line therefore fails the pattern or the comparison, and the longest message, 177
            // units, stays clear of the cut.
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
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines + 1));
    std::vector<int> next(kThreads, 0);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string message = Narrow(MessageOf(lines[i]));
        std::smatch match;
        ASSERT_TRUE(std::regex_match(message, match, std::regex("T([0-9]) ([0-9]+) ([A-H]+)"))) << message;
        const int t = std::stoi(match[1]);
        // Lines of different threads may alternate freely; one counter per thread checks that none
        // of its own lines is lost, repeated or out of order.
        EXPECT_EQ(std::stoi(match[2]), next[t]++) << "each thread's lines in its order";
        EXPECT_EQ(match[3].str(), std::string(100 + t * 10, static_cast<char>('A' + t)));
    }
}

TEST(DebugLogExitTest, ExitHandlerWritesQuit) {
    test::TempFolder temp;
    const std::string path = temp.Native("zeplo.log");
    // The block runs in a child process, and the parent reads the file it left. Nothing closes the
    // log explicitly, so "quit" can only come from the handler that runs at exit. std::exit does
    // not destroy the block's enclosing locals, temp included.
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
    EXPECT_EQ(DebugLogPath(), u"");
    // With no file open, Log writes nothing and returns 0, so callers need not check whether
    // opening worked.
    EXPECT_EQ(Log(u"dropped %d", 1), 0);
}

} // namespace
} // namespace zeplo
