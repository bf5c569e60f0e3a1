/*
 * Reads folders from disk and picks out music files and visible subfolders. The deep and the flat
 * file scan share one recursive walk, which differs only in whether it is given a set of entered
 * folders. Results are appended to the caller's vector in the order found, so clearing and sorting
 * are left to the caller. A folder that cannot be opened counts as empty.
 */
#include "library/FolderScan.h"

#include "core/NoCase.h"
#include "engine/EngineApi.h"
#include "platform/files/FileFind.h"
#include "platform/files/FolderIdentity.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"

#include <set>

namespace zeplo {
namespace {

// The folders entered so far in one walk, so that links cannot make it search one twice.
using EnteredFolders = std::set<FolderIdentity>;

// False for a folder already in the set and also for one whose identity cannot be read, so neither
// is walked.
bool EnterOnce(std::u16string_view folder, EnteredFolders& entered) {
    FolderIdentity identity;
    return GetFolderIdentity(folder, &identity) && entered.insert(identity).second;
}

// A null entered means a flat scan: no subfolder is searched and nothing is logged.
int32_t Walk(std::u16string_view folder, std::vector<std::u16string>& entries, EnteredFolders* entered) {
    FileFind find;
    if (!find.Open(folder, u"*")) {
        return 0;
    }
    const bool log = Settings.DebugOn != 0 && entered != nullptr;
    int32_t count = 0;
    FoundFile found;
    while (find.Next(&found)) {
        // The name is tested before the folder flag, so an entry with a music name is listed
        // whatever it is.
        if (IsMusicFileName(found.Name)) {
            entries.push_back(JoinPath(folder, found.Name));
            if (log) {
                Log(u"f:%s", entries.back().c_str());
            }
            ++count;
        } else if (entered != nullptr && found.IsDirectory && !found.IsHidden) {
            const std::u16string path = JoinPath(folder, found.Name);
            if (log) {
                Log(u"s:%s", path.c_str());
            }
            if (EnterOnce(path, *entered)) {
                count += Walk(path, entries, entered);
            }
        }
    }
    return count;
}

} // namespace

bool IsMusicFileName(std::u16string_view name) {
    // Both engines load the same plug-ins; the silent one is asked, as for titles and lengths.
    PlayerEngine* engine = InfoEngine != nullptr ? InfoEngine : Player;
    // With neither engine created yet, only the built-in formats are recognised.
    return engine != nullptr ? PlayerEngineIsPlayableName(engine, name) != 0 : IsBuiltInPlayableName(name);
}

// For "/a/b.mp3" the label is "b.mp3", and for "/a/" it is empty. The result points into path's
// text, so it must not outlive it.
std::u16string_view RowLabel(std::u16string_view path) {
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

int32_t ScanMusicFiles(std::u16string_view folder, std::vector<std::u16string>& entries) {
    EnteredFolders entered;
    // The starting folder is recorded too, so a link leading back to it is not walked again.
    if (!EnterOnce(folder, entered)) {
        return 0;
    }
    return Walk(folder, entries, &entered);
}

int32_t ScanAlbumFiles(std::u16string_view folder, std::vector<std::u16string>& entries) {
    return Walk(folder, entries, nullptr);
}

bool HasSubfolder(std::u16string_view folder) {
    if (EqualsNoCase(folder, u"/windows")) {
        return true;
    }
    const bool log = Settings.DebugOn != 0;
    if (log) {
        const std::u16string pattern = JoinPath(folder, u"*");
        const std::u16string text(folder);
        Log(u"check subfolder:%s|%s", text.c_str(), pattern.c_str());
    }
    bool found = false;
    FileFind find;
    FoundFile entry;
    if (find.Open(folder, u"*")) {
        // Stops at the first visible folder, as one is enough for the answer.
        while (!found && find.Next(&entry)) {
            found = entry.IsDirectory && !entry.IsHidden;
        }
    }
    if (log) {
        Log(u"%d", found ? 1 : 0);
    }
    return found;
}

int32_t ScanSubfolders(std::u16string_view folder, std::vector<std::u16string>& entries) {
    FileFind find;
    if (!find.Open(folder, u"*")) {
        return 0;
    }
    int32_t count = 0;
    FoundFile found;
    while (find.Next(&found)) {
        if (found.IsDirectory && !found.IsHidden) {
            // The leading "/" lets an entry be appended directly to its parent's path.
            entries.push_back(u"/" + found.Name);
            ++count;
        }
    }
    return count;
}

} // namespace zeplo
