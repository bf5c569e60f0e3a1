/*
 * Splits one entry at its "=", picks the record field by key, and converts the value either to a
 * number or to UTF-16 text. An entry for a field that is already filled replaces it, so COMMENT
 * and DESCRIPTION overwrite each other.
 */
#include "formats/VorbisComment.h"

#include <string>

#include "formats/DecimalText.h"
#include "formats/Utf8.h"

namespace zeplo {

namespace {

// Only key is raised to upper case, so name has to be given in capitals.
bool KeyIs(std::string_view key, std::string_view name) {
    if (key.size() != name.size()) {
        return false;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != name[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ApplyVorbisComment(std::string_view comment, TrackInfo& info) {
    // The first "=" separates, so a value may hold more of them: "TITLE=a=b" gives the title
    // "a=b".
    const size_t equals = comment.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    const std::string_view key = comment.substr(0, equals);
    // The conversions read up to a terminator; an entry is counted by its length and may hold none.
    const std::string value(comment.substr(equals + 1));
    char16_t* text = nullptr;
    if (KeyIs(key, "TITLE")) {
        text = info.Title;
    } else if (KeyIs(key, "ARTIST")) {
        text = info.Artist;
    } else if (KeyIs(key, "ALBUM")) {
        text = info.Album;
    } else if (KeyIs(key, "COMMENT") || KeyIs(key, "DESCRIPTION")) {
        text = info.Comment;
    } else if (KeyIs(key, "GENRE")) {
        text = info.Genre;
    } else if (KeyIs(key, "DATE")) {
        info.Year = DecimalValue(value.c_str());
        return true;
    } else if (KeyIs(key, "TRACKNUMBER")) {
        info.TrackNumber = DecimalValue(value.c_str());
        return true;
    } else {
        return false;
    }
    // The number keys and unknown keys have returned by now, so text points at a field here.
    Utf8ToWide(value.c_str(), text, TrackInfo::TextCapacity);
    return true;
}

} // namespace zeplo
