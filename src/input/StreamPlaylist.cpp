/*
 * Tells .pls, .m3u and HLS texts apart and takes the entries out of the first two, for answers
 * from a server as well as for files on disk. ForEachLine walks the text and hands trimmed lines
 * to a callback until that returns false. PlaylistKindOf judges by the first line that is not
 * blank, and PlaylistEntries relies on it to choose how to parse. ReadPlaylistFile goes further
 * and turns the entries into URLs and absolute paths.
 */
#include "input/StreamPlaylist.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/files/File.h"
#include "platform/files/Path.h"

namespace zeplo {
namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [](char a, char b) { return Lower(a) == Lower(b); });
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // ForEachLine cuts at '\n', so a CRLF line still ends in '\r' and loses it here.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Calls take(line) for each line, trimmed, without the UTF-8 byte-order mark.
template <typename Take> void ForEachLine(std::string_view text, Take take) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (!take(Trim(text.substr(0, end)))) {
            return;
        }
        // A last line without '\n' gives npos: the rest was taken as the line, and emptying the
        // view ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

bool HasHlsTags(std::string_view text) {
    bool hls = false;
    ForEachLine(text, [&](std::string_view line) {
        hls = StartsWithNoCase(line, "#EXT-X-");
        // Stops at the first tag found, so hls is not overwritten by a later line.
        return !hls;
    });
    return hls;
}

// The path of a "file:///p" or "file://localhost/p" entry, percent-decoded; empty for anything else.
std::string FilePathOfUri(std::string_view uri) {
    for (const std::string_view prefix :
         {std::string_view("file://localhost/"), std::string_view("file:///")}) {
        if (StartsWithNoCase(uri, prefix)) {
            uri.remove_prefix(prefix.size() - 1);
            std::string path;
            for (size_t i = 0; i < uri.size(); ++i) {
                if (uri[i] != '%') {
                    path += uri[i];
                    continue;
                }
                // "%20" becomes a space. A '%' with fewer than two characters behind it, or with
                // no hex digits as in "%zz", makes the whole entry empty instead of half decoded.
                // So does "%00", as a zero byte would end a path early.
                const std::string hex(uri.substr(i + 1, 2));
                char* end = nullptr;
                const long byte = hex.size() == 2 ? std::strtol(hex.c_str(), &end, 16) : -1;
                if (end != hex.c_str() + 2 || byte <= 0) {
                    return {};
                }
                path += static_cast<char>(byte);
                i += 2;
            }
            return path;
        }
    }
    return {};
}

} // namespace

PlaylistKind PlaylistKindOf(std::string_view text) {
    std::string_view first;
    ForEachLine(text, [&](std::string_view line) {
        first = line;
        // Goes on over blank lines and stops at the first with text. If there is none, first stays
        // empty and matches neither prefix.
        return line.empty();
    });
    if (StartsWithNoCase(first, "[playlist]")) {
        return PlaylistKind::Pls;
    }
    if (StartsWithNoCase(first, "#EXTM3U")) {
        // An HLS list opens with #EXTM3U too, so only its tags further down tell it apart. A text
        // cut short may not hold them yet, which is why Attempt asks again once it has the whole
        // list.
        return HasHlsTags(text) ? PlaylistKind::Hls : PlaylistKind::M3u;
    }
    return PlaylistKind::None;
}

PlaylistKind SniffPlaylist(std::string_view contentType, std::string_view path, std::string_view start) {
    const PlaylistKind byText = PlaylistKindOf(start);
    if (contentType == "audio/x-scpls" || contentType == "audio/scpls" ||
        contentType == "application/pls+xml") {
        return PlaylistKind::Pls;
    }
    if (contentType == "audio/x-mpegurl" || contentType == "audio/mpegurl" ||
        contentType == "application/vnd.apple.mpegurl" || contentType == "application/x-mpegurl") {
        // HLS lists are served under these types as well, so the text decides between the two.
        return byText == PlaylistKind::Hls ? byText : PlaylistKind::M3u;
    }
    if (byText != PlaylistKind::None) {
        return byText;
    }
    // When the text shows no list, an audio type settles the matter before the extension is looked
    // at: audio/mpeg at "/live.m3u" is taken as a stream.
    if (contentType.substr(0, 6) == "audio/") {
        return PlaylistKind::None;
    }
    // The query is cut off first, so "/a.pls?id=1" still counts as .pls.
    const std::string_view file = path.substr(0, path.find('?'));
    if (EndsWithNoCase(file, ".pls")) {
        return PlaylistKind::Pls;
    }
    if (EndsWithNoCase(file, ".m3u") || EndsWithNoCase(file, ".m3u8")) {
        return PlaylistKind::M3u;
    }
    return PlaylistKind::None;
}

std::vector<std::string> PlaylistEntries(std::string_view text) {
    std::vector<std::string> entries;
    if (PlaylistKindOf(text) == PlaylistKind::Pls) {
        // FileN=entry, in the order of N (lists are written in any order); a number given twice keeps
        // its first entry.
        std::map<uint32_t, std::string> numbered;
        ForEachLine(text, [&](std::string_view line) {
            if (!StartsWithNoCase(line, "file")) {
                return true;
            }
            const size_t equals = line.find('=');
            uint32_t number = 0;
            size_t i = 4;
            // For "File12=x" the loop reads 12 and stops with i at the '='. The bound on number
            // admits six digits at most, 999999 being the largest, so the product cannot overflow.
            for (; i < equals && i < line.size() && line[i] >= '0' && line[i] <= '9' && number < 100000;
                 ++i) {
                number = number * 10 + static_cast<uint32_t>(line[i] - '0');
            }
            // Digits must fill the whole space between "file" and '='. "File=x" leaves i at 4,
            // while "File1a=x" and a seventh digit leave it short of the '='. Without a '=',
            // equals is npos, which i cannot reach. Such lines are skipped, and the list goes on.
            if (i == 4 || i != equals) {
                return true;
            }
            const std::string_view entry = Trim(line.substr(equals + 1));
            if (!entry.empty()) {
                numbered.emplace(number, std::string(entry));
            }
            return true;
        });
        for (auto& [number, entry] : numbered) {
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    ForEachLine(text, [&](std::string_view line) {
        if (!line.empty() && line.front() != '#') {
            entries.emplace_back(line);
        }
        return true;
    });
    return entries;
}

bool HasPlaylistExtension(std::u16string_view path) {
    std::string tail;
    // Five units are enough for the longest extension, ".m3u8". A unit outside ASCII becomes '?',
    // because a bare cast could turn it into a matching letter: U+0170 would be cut to 'p'.
    for (size_t i = path.size() > 5 ? path.size() - 5 : 0; i < path.size(); ++i) {
        tail += path[i] < 0x80 ? static_cast<char>(path[i]) : '?';
    }
    return EndsWithNoCase(tail, ".pls") || EndsWithNoCase(tail, ".m3u") || EndsWithNoCase(tail, ".m3u8");
}

bool ReadPlaylistFile(const std::u16string& path, std::vector<std::u16string>& entries) {
    entries.clear();
    File file;
    if (!file.OpenRead(path)) {
        return false;
    }
    // One byte more than the limit, so that a file that is too large shows itself by got being
    // 65537, while one of exactly 65536 bytes passes.
    std::string text(kPlaylistByteLimit + 1, '\0');
    uint32_t got = 0;
    if (!file.ReadFull(text.data(), static_cast<uint32_t>(text.size()), &got) || got > kPlaylistByteLimit) {
        return false;
    }
    text.resize(got);
    const std::u16string folder = ParentPath(path);
    for (const std::string& entry : PlaylistEntries(text)) {
        if (StartsWithNoCase(entry, "http://") || StartsWithNoCase(entry, "https://")) {
            std::string url = entry;
            std::transform(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(url.find(':')), url.begin(),
                           [](char c) { return Lower(c); });
            entries.push_back(WidePath(url));
        } else if (StartsWithNoCase(entry, "file:")) {
            const std::string local = FilePathOfUri(entry);
            // A URI that gives no local path is left out without failing the rest of the list.
            if (!local.empty()) {
                entries.push_back(WidePath(local));
            }
        } else if (entry.find("://") == std::string::npos) {
            entries.push_back(entry.front() == '/' ? WidePath(entry) : JoinPath(folder, WidePath(entry)));
        }
    }
    return true;
}

} // namespace zeplo
