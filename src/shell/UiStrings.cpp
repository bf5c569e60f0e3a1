/*
 * Turns the player's translatable words into what the screens use: some kept as strings, the
 * others rendered once into pictures. LoadUiStrings drives it: ReadUiTexts reads the start of
 * lang.ini into a buffer on the stack, GetIniText searches that buffer once per key, and the
 * results are copied or rendered into the shared UiStrings. The file is opened once, however many
 * keys are looked up. ScreenLayout.ButtonWidth and the metrics must be set beforehand, because the
 * sizes are taken from them at the time of the call.
 */
#include "shell/UiStrings.h"

#include "gfx/TextRendering.h"
#include "platform/files/File.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"

#include <array>

namespace zeplo {

UiStringsRecord UiStrings;

namespace {

// Counts bytes, so at most 256 units are ever read; a key beyond them gets its default, and a
// value that crosses the limit is cut there.
constexpr uint32_t kIniBytes = 512;
constexpr uint32_t kDarkText = 0x0A0A0A;
constexpr uint32_t kLightGrey = 0xC8C8C8;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;
constexpr int32_t kRegular = 400;
constexpr int32_t kSemiBold = 600;
constexpr int32_t kBold = 700;

// The file's first bytes as little-endian units; an odd last byte carries no unit.
int32_t ReadIniUnits(const std::u16string& path, std::array<char16_t, kIniBytes>& units) {
    units.fill(0);
    File file;
    if (!file.OpenRead(path)) {
        return 0;
    }
    std::array<uint8_t, kIniBytes> bytes{};
    uint32_t bytesRead = 0;
    // A failed read reports 0 units, just like a file that cannot be opened, so every text falls
    // back to its default.
    if (!file.ReadFull(bytes.data(), kIniBytes, &bytesRead)) {
        return 0;
    }
    // Rounds down: 7 bytes give 3 units.
    const int32_t count = static_cast<int32_t>(bytesRead / 2);
    for (int32_t i = 0; i < count; ++i) {
        // The low byte comes first: 0x4F, 0x00 becomes 0x004F, the letter O.
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return count;
}

// For text on a single line: the format flags stay 0, where the wrapped label passes its own.
void RenderLine(Surface& image, int32_t fontHeight, int32_t weight, uint32_t textColor,
                std::u16string_view text, uint32_t background) {
    image.RenderText(MainDisplay, fontHeight, weight, textColor, text, 0, 0, 0, background);
}

} // namespace

void GetIniText(const char16_t* data, int32_t unitsRead, std::u16string_view key,
                std::u16string_view defaultText, int32_t maxLength, std::u16string& out) {
    out.clear();
    const int32_t keyLength = static_cast<int32_t>(key.size());
    if (unitsRead > 0 && keyLength > 0) {
        const std::u16string_view units(data, static_cast<size_t>(unitsRead));
        const size_t at = units.find(key);
        if (at != std::u16string_view::npos) {
            // The key includes its equals sign, so copying starts at the value itself. A line feed
            // alone does not end a value, so the lines of lang.ini need their carriage returns.
            for (size_t i = at + key.size(); i < units.size() && static_cast<int32_t>(out.size()) < maxLength;
                 ++i) {
                if (units[i] == 0 || units[i] == 13) {
                    break;
                }
                out.push_back(units[i]);
            }
            // A key that is present with nothing after it gives an empty text, not the default.
            return;
        }
    }
    out.assign(defaultText);
}

UiTexts ReadUiTexts(const std::u16string& programFolder) {
    std::array<char16_t, kIniBytes> units{};
    const int32_t count = ReadIniUnits(JoinPath(programFolder, u"lang.ini"), units);
    const char16_t* data = units.data();
    UiTexts texts;
    // The number is the longest value accepted, in UTF-16 units; defaults are not cut to it.
    GetIniText(data, count, u"s_OK=", u"OK", 10, texts.Ok);
    GetIniText(data, count, u"s_NoService=", u"No Service", 30, texts.NoService);
    GetIniText(data, count, u"s_FlightMode=", u"Flight Mode", 30, texts.FlightMode);
    GetIniText(data, count, u"s_Cancel=", u"Cancel", 30, texts.Cancel);
    GetIniText(data, count, u"s_Quit=", u"Quit", 30, texts.Quit);
    GetIniText(data, count, u"s_NoMusic=", u"no music here.", 30, texts.NoMusic);
    GetIniText(data, count, u"s_NowPlaying=", u"Now Playing", 30, texts.NowPlaying);
    GetIniText(data, count, u"s_Live=", u"LIVE", 10, texts.Live);
    GetIniText(data, count, u"s_Connecting=", u"Connecting\u2026", 30, texts.Connecting);
    GetIniText(data, count, u"s_StreamEnded=", u"The station ended the stream", 40, texts.StreamEnded);
    GetIniText(data, count, u"s_StreamLost=", u"Connection lost", 40, texts.StreamLost);
    return texts;
}

void LoadUiStrings(const std::u16string& programFolder) {
    const UiTexts texts = ReadUiTexts(programFolder);
    const int32_t large = LayoutMetrics.LargeFontHeight;
    const int32_t small = LayoutMetrics.SmallFontHeight;
    UiStringsRecord& s = UiStrings;

    RenderLine(s.QuestionImage, large, kBold, kWhite, u" ?", kBlack);
    RenderLine(s.OkLabelImage, large, kBold, kDarkText, texts.Ok, kLightGrey);
    s.NoServiceText = texts.NoService;
    s.FlightModeText = texts.FlightMode;
    s.LiveText = texts.Live;
    s.ConnectingText = texts.Connecting;
    s.StreamEndedText = texts.StreamEnded;
    s.StreamLostText = texts.StreamLost;
    RenderLine(s.CancelLabelImage, large, kBold, kDarkText, texts.Cancel, kLightGrey);
    RenderLine(s.QuitLabelLightImage, large, kBold, kWhite, texts.Quit, kBlack);
    RenderLine(s.QuitLabelImage, large, kBold, kDarkText, texts.Quit, kLightGrey);
    RenderLine(s.NoMusicImage, large, kRegular, kDarkText, texts.NoMusic, kLightGrey);
    // The box is the screen narrowed to the toolbar button, so the label wraps inside its button.
    const int32_t narrowing = (ScreenMetrics.LayoutWidth - ScreenLayout.ButtonWidth + 4) *
                              static_cast<int32_t>(ScreenMetrics.Scale);
    // With a layout 320 wide, a button of 70 and Scale 2, narrowing is (320 - 70 + 4) * 2 = 508
    // pixels, which leaves 132 of 640: the button less 4 layout units. It is passed negated
    // because it takes width away.
    s.NowPlayingLabelImage.RenderText(MainDisplay, small, kBold, kDarkText, texts.NowPlaying,
                                      DT_CENTER | DT_WORDBREAK, 1, -narrowing, kLightGrey);
    RenderLine(s.MoreImage, large, kSemiBold, kDarkText, u">", kLightGrey);
    RenderLine(s.EllipsisImage, large, kBold, kDarkText, u"...", kLightGrey);
}

} // namespace zeplo
