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

namespace zeplo {
namespace {

struct Targets {
    std::unique_ptr<OpenRequests> Requests;
    std::map<uint64_t, std::function<void(const std::string&)>> Waiting;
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

void OpenTarget(const std::u16string& target, std::function<void(const std::string& failure)> answered) {
    if (targets.Requests == nullptr) {
        answered("the player cannot open anything now");
        return;
    }
    targets.Waiting.emplace(targets.Requests->Ask(target), std::move(answered));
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
        const std::function<void(const std::string&)> answered = std::move(waiting->second);
        targets.Waiting.erase(waiting);
        std::string failure = verdict.Failure;
        if (verdict.Ok && verdict.Stream) {
            PlayStation(verdict.Target);
        } else if (verdict.Ok) {
            failure = PlayFile(verdict.Target);
        }
        if (!failure.empty()) {
            Log(u"open: %s", WidePath(failure).c_str());
        }
        answered(failure);
    }
    if (Parts.View != nullptr) {
        Parts.View->RequestRedraw();
    }
}

} // namespace zeplo
