#include "ui/ScreenCapture.h"

#include "app/AppState.h"
#include "app/Settings.h"
#include "gfx/Display.h"
#include "gfx/ImageLoader.h"
#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/Folders.h"
#include "library/PlayOrder.h"
#include "platform/files/Path.h"
#include "ui/UiState.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace zeplo {
namespace {

const std::string& CaptureFolder() {
    static const std::string folder = [] {
        const char* value = std::getenv("ZEPLO_CAPTURE_DIR");
        return std::string(value != nullptr ? value : "");
    }();
    return folder;
}

bool WriteState(const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    out << "view=" << static_cast<int>(CurrentView) << '\n'
        << "scroll=" << UiState.ScrollOffset << '\n'
        << "scroll_limit=" << ListScrollLimit << '\n'
        << "track_scroll=" << TrackListScrollOffset << '\n'
        << "track_list_shown=" << UiState.TrackListShown << '\n'
        << "info_overlay_shown=" << UiState.InfoOverlayShown << '\n'
        << "info_overlay_opacity=" << static_cast<int>(UiState.InfoOverlayOpacity) << '\n'
        << "quit_question=" << static_cast<int>(UiState.QuitQuestion) << '\n'
        << "volume=" << Settings.MusicVolume << '\n'
        << "track_loaded=" << TrackLoaded << '\n'
        << "paused=" << Paused << '\n'
        << "album_track=" << AlbumTrackIndex << '\n'
        << "album_tracks=" << AlbumTrackCount << '\n'
        << "folders=" << FolderCount << '\n'
        << "files=" << FileCount << '\n'
        << "current=" << NativePath(CurrentEntry()) << '\n'
        << "browse=" << NativePath(BrowseFolder) << '\n';
    return static_cast<bool>(out);
}

} // namespace

void CaptureScreen(uint64_t serial) {
    const std::string& folder = CaptureFolder();
    if (folder.empty() || MainDisplay == nullptr) {
        return;
    }
    const std::string base = folder + "/";
    const std::string n = std::to_string(serial);
    const std::string png = base + "screen-" + n + ".png";
    const std::string state = base + "state-" + n + ".txt";
    if (SaveBackBufferPng(*MainDisplay, WidePath(png + ".part"))) {
        std::rename((png + ".part").c_str(), png.c_str());
    }
    if (WriteState(state + ".part")) {
        std::rename((state + ".part").c_str(), state.c_str());
    }
}

} // namespace zeplo
