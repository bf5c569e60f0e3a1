#pragma once
#include "gfx/Surface.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zeplo {

// The interface's words, replaceable for translation by "lang.ini" in the program folder: the
// texts the screens draw as pictures, and the two the status line picks between at run time.
struct UiStringsRecord {
    std::u16string NoServiceText;
    std::u16string FlightModeText;
    // What the now-playing screen says of a stream: the mark in place of the times, and its state.
    std::u16string LiveText;
    std::u16string ConnectingText;
    std::u16string StreamEndedText;
    std::u16string StreamLostText;
    Surface QuestionImage;
    Surface OkLabelImage;
    Surface CancelLabelImage;
    Surface QuitLabelLightImage; // white on black
    Surface QuitLabelImage;
    Surface NoMusicImage;
    Surface NowPlayingLabelImage; // wrapped and centred in the width of its toolbar button
    Surface MoreImage;
    Surface EllipsisImage;
};

extern UiStringsRecord UiStrings;

// The translatable texts, each from lang.ini or its default.
struct UiTexts {
    std::u16string Ok;
    std::u16string NoService;
    std::u16string FlightMode;
    std::u16string Cancel;
    std::u16string Quit;
    std::u16string NoMusic;
    std::u16string NowPlaying;
    std::u16string Live;
    std::u16string Connecting;
    std::u16string StreamEnded;
    std::u16string StreamLost;
};

// Reads the first 512 bytes of programFolder/lang.ini as UTF-16LE and looks every key up; a missing
// or unreadable file gives the defaults.
UiTexts ReadUiTexts(const std::u16string& programFolder);

// Fills UiStrings: the texts of ReadUiTexts and the three fixed ones, rendered at the sizes of
// LayoutMetrics. Needs the skin (the toolbar button's width) and the display (the wrapping box).
void LoadUiStrings(const std::u16string& programFolder);

// The value after the first occurrence of key in the unitsRead units of data, ended by a carriage
// return, a 0 or the end of the data and cut to maxLength units; defaultText when nothing was read
// or the key is absent. Keys match case-sensitively anywhere, not only at the start of a line.
void GetIniText(const char16_t* data, int32_t unitsRead, std::u16string_view key,
                std::u16string_view defaultText, int32_t maxLength, std::u16string& out);

} // namespace zeplo
