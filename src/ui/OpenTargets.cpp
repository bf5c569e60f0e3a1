#include "ui/OpenTargets.h"

#include <algorithm>
#include <map>
#include <memory>

#include "library/FolderLists.h"
#include "library/LibraryNavigation.h"
#include "library/OpenRequests.h"
#include "library/PlayQueue.h"
#include "platform/files/Path.h"
#include "platform/window/MessageQueue.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Folders.h"
#include "ui/ScreenActions.h"
#include "ui/Screens.h"
#include "ui/UiState.h"
#include "ui/WindowProc.h"

namespace zeplo {
namespace {

enum class Origin : uint8_t {
    Remote,      // the remote's OpenUri, a start with a URL or a play list
    StartFile,   // a start with a file, its folder listed already
    SecondStart, // a second start's folder or file, listed once judged
};

struct Request {
    std::u16string Asked;
    Origin From = Origin::Remote;
    std::function<void(const std::string&)> Answered;
};

struct Targets {
    std::unique_ptr<OpenRequests> Requests;
    std::map<uint64_t, Request> Waiting;
};
Targets targets;

// The file's folder becomes the file list and the file is tapped in it, so the folder is the play list.
std::string PlayFile(const std::u16string& path) {
    const std::u16string folder = ParentPath(path);
    BrowseFolder = folder;
    SavedBrowseFolder = folder;
    ScanFolderList();
    OpenFileList();
    const auto found = std::find(FileEntries.begin(), FileEntries.end(), path);
    if (found == FileEntries.end()) {
        return "not in its folder's list: " + NativePath(path);
    }
    OpenFileRow(static_cast<int32_t>(found - FileEntries.begin()));
    return {};
}

// The station replaces what plays, and the now-playing screen shows it.
void PlayStation(const std::u16string& url) {
    Parts.Queue->PlayStream(url);
    UiState.TrackListShown = false;
    UiState.InfoOverlayShown = false;
    if (CurrentView != ViewMode::NowPlaying) {
        ToolbarNowPlaying();
    }
}

} // namespace

void StartOpenTargets(MessageQueue& queue) {
    targets.Waiting.clear();
    targets.Requests = std::make_unique<OpenRequests>([&queue] { queue.Post(MSG_OPEN_VERDICT); });
}

void StopOpenTargets() {
    targets.Requests.reset();
    targets.Waiting.clear();
}

namespace {

void Ask(Request request) {
    if (targets.Requests == nullptr) {
        request.Answered("the player cannot open anything now");
        return;
    }
    const uint64_t id = targets.Requests->Ask(request.Asked);
    targets.Waiting.emplace(id, std::move(request));
}

// A handed-over file plays in the list its hand-over opened, as a tap on its row, sliding to the
// now-playing screen once the screen has been shown; the remote's way when that list is gone.
std::string PlayHandedOverFile(const std::u16string& path) {
    if (ListFolder == ParentPath(path) && PlayListedFile(path, !WindowState.FirstShow)) {
        return {};
    }
    return PlayFile(path);
}

// What a verdict plays; the failure's words, or "".
std::string Carry(const Request& request, const OpenVerdict& verdict) {
    if (request.From == Origin::SecondStart && !verdict.Late) {
        ShowHandedOver(request.Asked, verdict.NamesFile);
        if (!verdict.NamesFile) {
            return {}; // a folder: listed, nothing to play
        }
    }
    if (!verdict.Ok) {
        return verdict.Failure;
    }
    if (verdict.Stream) {
        PlayStation(verdict.Target);
        return {};
    }
    return request.From == Origin::Remote ? PlayFile(verdict.Target) : PlayHandedOverFile(verdict.Target);
}

} // namespace

void OpenTarget(const std::u16string& target, std::function<void(const std::string& failure)> answered) {
    Ask({target, Origin::Remote, std::move(answered)});
}

void OpenStartFile(const std::u16string& path) {
    Ask({path, Origin::StartFile, [](const std::string&) {}});
}

void OpenHandedOver(const std::u16string& path) {
    Ask({path, Origin::SecondStart, [](const std::string&) {}});
}

void RunOpenVerdicts() {
    if (targets.Requests == nullptr) {
        return;
    }
    for (const OpenVerdict& verdict : targets.Requests->Take()) {
        const auto waiting = targets.Waiting.find(verdict.Id);
        if (waiting == targets.Waiting.end()) {
            continue;
        }
        const Request request = std::move(waiting->second);
        targets.Waiting.erase(waiting);
        const std::string failure = Carry(request, verdict);
        if (!failure.empty()) {
            Log(u"open: %s", WidePath(failure).c_str());
        }
        request.Answered(failure);
    }
    if (Parts.View != nullptr) {
        Parts.View->RequestRedraw();
    }
}

} // namespace zeplo
