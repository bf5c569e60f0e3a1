/*
 * Fills the shared texts that the screens draw: the current track's title, artist and album, a
 * list row's title, and a formatted time. Tags come from the file the engine has open, so it must
 * be opened before either load; the path serves only the log and the title used when the tag is
 * empty.
 */
#include "library/TrackTexts.h"

#include "engine/EngineApi.h"
#include "formats/TrackInfo.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"

#include <cstdlib>
#include <memory>

namespace zeplo {

std::u16string TitleText;
std::u16string ArtistText;
std::u16string AlbumText;
std::u16string RowTitle;
std::u16string TimeText;

namespace {

constexpr size_t kTextCharacters = TrackInfo::TextCapacity - 1;

// A tag field up to its terminator, and never more than a text of the record can hold.
std::u16string TagText(const char16_t (&field)[TrackInfo::TextCapacity]) {
    // The bound also ends the scan in a field without a terminator.
    size_t length = 0;
    while (length < kTextCharacters && field[length] != 0) {
        ++length;
    }
    return {field, length};
}

// The tags of the file open in engine, read into a zero-filled record as the readers expect.
std::unique_ptr<TrackInfo> ReadTags(PlayerEngine* engine) {
    auto info = std::make_unique<TrackInfo>();
    PlayerEngineGetFileInfo(engine, *info);
    return info;
}

void AppendNumber(std::u16string& text, int32_t value) {
    const std::string digits = std::to_string(value);
    text.append(digits.begin(), digits.end());
}

} // namespace

// Searches back from the end to index 2 for the last slash, then cuts at the last dot:
// "/music/a.b.mp3" gives "a.b". A name without a dot stays whole; no slash found gives an empty
// title.
std::u16string TitleFromPath(const std::u16string& path) {
    for (size_t i = path.size(); i-- > 2;) {
        if (path[i] == u'/') {
            std::u16string name = path.substr(i + 1);
            const size_t dot = name.rfind(u'.');
            if (dot != std::u16string::npos) {
                name.resize(dot);
            }
            if (name.size() > kTextCharacters) {
                name.resize(kTextCharacters);
            }
            return name;
        }
    }
    return {};
}

bool LoadTrackInfo(PlayerEngine* engine, const std::u16string& path) {
    if (Settings.DebugOn != 0) {
        Log(u"GetMInfo: %s", path.c_str());
    }
    // Cleared before the engine check, so a false return leaves no texts of an earlier track.
    TitleText.clear();
    ArtistText.clear();
    AlbumText.clear();
    if (engine == nullptr) {
        return false;
    }
    const std::unique_ptr<TrackInfo> info = ReadTags(engine);
    TitleText = TagText(info->Title);
    ArtistText = TagText(info->Artist);
    AlbumText = TagText(info->Album);
    if (TitleText.empty()) {
        TitleText = TitleFromPath(path);
    }
    return true;
}

// Writes RowTitle alone, so reading a row leaves the current track's texts as they are.
bool LoadRowTitle(PlayerEngine* engine, const std::u16string& path) {
    RowTitle.clear();
    if (engine == nullptr) {
        return false;
    }
    RowTitle = TagText(ReadTags(engine)->Title);
    if (RowTitle.empty()) {
        RowTitle = TitleFromPath(path);
    }
    return true;
}

void FormatTime(int32_t seconds) {
    // Division truncates toward zero, so both parts of a negative time come out negative.
    const int32_t minutes = std::abs(seconds / 60);
    const int32_t rest = std::abs(seconds % 60);
    TimeText.clear();
    // The sign comes from seconds, as the minutes may be zero: -5 gives "-0:05", -75 gives
    // "-1:15". Minutes are not split into hours, so 3600 gives "60:00".
    if (seconds < 0) {
        TimeText.push_back(u'-');
    }
    AppendNumber(TimeText, minutes);
    TimeText.push_back(u':');
    if (rest <= 9) {
        TimeText.push_back(u'0');
    }
    AppendNumber(TimeText, rest);
}

} // namespace zeplo
