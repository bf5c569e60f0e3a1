/*
 * Checks which texts ReadUiTexts takes from a lang.ini and which keep their default, then how
 * LoadUiStrings turns texts into images. The reading tests write raw bytes into a temporary folder
 * and compare the result with the defaults. The last test works on globals instead: it sets the
 * screen and the button width first, because the expected label width is worked out from both.
 */
#include "shell/UiStrings.h"

#include "platform/files/TempFolder.h"
#include "shell/Skin.h"
#include "ui/SkinFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <tuple>

namespace zeplo {
namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a test reads them. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        // Low byte first whatever the host's byte order: u'ä' (0x00E4) becomes E4 00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// A field left out here would go uncompared. Argument-dependent lookup from gtest's templates does
// not reach this unnamed namespace, so the tests compare inside EXPECT_TRUE.
bool operator==(const UiTexts& a, const UiTexts& b) {
    return std::tie(a.Ok, a.NoService, a.FlightMode, a.Cancel, a.Quit, a.NoMusic, a.NowPlaying, a.Live,
                    a.Connecting, a.StreamEnded, a.StreamLost) ==
           std::tie(b.Ok, b.NoService, b.FlightMode, b.Cancel, b.Quit, b.NoMusic, b.NowPlaying, b.Live,
                    b.Connecting, b.StreamEnded, b.StreamLost);
}

// Filled by position, so the order must follow the members of UiTexts.
const UiTexts kDefaults{u"OK",
                        u"No Service",
                        u"Flight Mode",
                        u"Cancel",
                        u"Quit",
                        u"no music here.",
                        u"Now Playing",
                        u"LIVE",
                        u"Connecting\u2026",
                        u"The station ended the stream",
                        u"Connection lost"};

TEST(UiTexts, OneTranslatedEntryLeavesTheOthersDefault) {
    test::TempFolder folder;
    EXPECT_TRUE(ReadUiTexts(folder.Wide()) == kDefaults);
    WriteBytes(folder.Native("lang.ini"), Utf16Le(u"s_Quit=Beenden\r\n"));
    UiTexts expected = kDefaults;
    expected.Quit = u"Beenden";
    EXPECT_TRUE(ReadUiTexts(folder.Wide()) == expected);
}

TEST(UiTexts, LangIniEntries) {
    // 256 units are 512 bytes, so an entry after the whole filler lies past the limit. After 248
    // units (496 bytes) "s_Quit=" ends at byte 510, leaving room for "S" alone. After 250 units
    // (500 bytes) only "s_Quit" fits, and without its "=" the key does not match.
    const std::u16string filler(256, u'x');
    // The rows expect a key to match in its exact case anywhere in the text, and its value to run
    // to a CR, a zero unit or the end, but not to an LF.
    const struct {
        const char* what;
        std::u16string file; // u"-" for no file at all
        std::u16string UiTexts::*text;
        std::u16string expected;
    } cases[] = {
        {"no file", u"-", &UiTexts::Quit, u"Quit"},
        {"CR LF", u"s_Quit=Beenden\r\n", &UiTexts::Quit, u"Beenden"},
        {"cut to 10", u"s_OK=Einverstanden\r\n", &UiTexts::Ok, u"Einverstan"},
        {"cut to 30", u"s_NoMusic=" + std::u16string(40, u'n'), &UiTexts::NoMusic, std::u16string(30, u'n')},
        {"LF runs on", u"s_Quit=Ende\ns_Cancel=Abbrechen\n", &UiTexts::Quit, u"Ende\ns_Cancel=Abbrechen\n"},
        {"LF, later key", u"s_Quit=Ende\ns_Cancel=Abbrechen\n", &UiTexts::Cancel, u"Abbrechen\n"},
        {"other case", u"S_OK=Ja\r", &UiTexts::Ok, u"OK"},
        {"mid-line", u"; s_Quit=Fin\r", &UiTexts::Quit, u"Fin"},
        {"byte-order mark", u"\uFEFFs_Quit=Fin\r\n", &UiTexts::Quit, u"Fin"},
        {"first wins", u"s_Quit=A\rs_Quit=B\r", &UiTexts::Quit, u"A"},
        {"empty value", u"s_Quit=\r\n", &UiTexts::Quit, u""},
        {"zero ends", std::u16string(u"s_Quit=Ab\0cd", 12), &UiTexts::Quit, u"Ab"},
        {"beyond 512 bytes", filler + u"s_Quit=Spät\r", &UiTexts::Quit, u"Quit"},
        {"value cut at 512 bytes", filler.substr(0, 248) + u"s_Quit=Spät\r", &UiTexts::Quit, u"S"},
        {"key cut at 512 bytes", filler.substr(0, 250) + u"s_Quit=Spät\r", &UiTexts::Quit, u"Quit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        if (c.file != u"-") {
            WriteBytes(folder.Native("lang.ini"), Utf16Le(c.file));
        }
        EXPECT_EQ(ReadUiTexts(folder.Wide()).*c.text, c.expected);
    }
}

TEST(UiTexts, AnOddByteCountAndForeignEncodingsGiveDefaults) {
    test::TempFolder folder;
    WriteBytes(folder.Native("lang.ini"), "s_Quit=Beenden\r\n"); // 8-bit text: no UTF-16 key matches
    EXPECT_EQ(ReadUiTexts(folder.Wide()).Quit, u"Quit");
    // 21 bytes: ten whole units and a lone byte, which must not reach the value.
    WriteBytes(folder.Native("lang.ini"), Utf16Le(u"s_Quit=Fin") + "X");
    EXPECT_EQ(ReadUiTexts(folder.Wide()).Quit, u"Fin");
}

TEST(UiTexts, RandomBytesGiveTexts) {
    // The fixed seed repeats the same files on each run; their lengths range from 0 to 599 bytes,
    // odd ones included.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(random() % 600, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random());
        }
        test::TempFolder folder;
        WriteBytes(folder.Native("lang.ini"), bytes);
        EXPECT_TRUE(ReadUiTexts(folder.Wide()) == kDefaults) << "no key is likely in random bytes";
    }
}

TEST(UiStrings, RendersTheNineImagesAndKeepsTheTwoStrings) {
    test::TempFolder folder;
    WriteBytes(folder.Native("lang.ini"), Utf16Le(u"s_NoService=Kein Netz\r\ns_NowPlaying=Läuft gerade\r\n"));
    Display display;
    test::SetScreen(display, 240, 320);
    ScreenLayout.ButtonWidth = 70;
    LoadUiStrings(folder.Wide());
    EXPECT_EQ(UiStrings.NoServiceText, u"Kein Netz");
    EXPECT_EQ(UiStrings.FlightModeText, u"Flight Mode");
    const UiStringsRecord& s = UiStrings;
    // These eight are one line high; the ninth image, the wrapped label, is measured further down.
    for (const Surface* image :
         {&s.QuestionImage, &s.OkLabelImage, &s.CancelLabelImage, &s.QuitLabelLightImage, &s.QuitLabelImage,
          &s.NoMusicImage, &s.MoreImage, &s.EllipsisImage}) {
        EXPECT_GT(image->Width, 0);
        EXPECT_EQ(image->Height, 15);
    }
    // Light grey behind the dark label, black behind the light one.
    EXPECT_EQ(s.QuitLabelImage.Pixels[0], PackRgb565(0xC8, 0xC8, 0xC8) & ~0x20);
    EXPECT_EQ(s.QuitLabelLightImage.Pixels[0], 0);
    // Wrapped in the button's width: the screen less (240 - 70 + 4) pixels.
    EXPECT_EQ(s.NowPlayingLabelImage.Width, 66);
    EXPECT_EQ(s.NowPlayingLabelImage.Height % 13, 0);
    EXPECT_GT(s.NowPlayingLabelImage.Height, 13) << "two words wider than the box take two lines";
    // Leaves the global without a pointer to the local display once the test returns. EXPECT
    // checks carry on after a failure, so this line is still reached.
    MainDisplay = nullptr;
}

} // namespace
} // namespace zeplo
