#pragma once
#include <cstdint>
#include <string>

namespace zeplo {

// What a tap on the screens starts: the moves between screens, each with its slide or card turn.
// Interface thread only; each returns once its animation has been shown.

void OpenFileRow(int32_t row);             // play file-list row row and slide to now-playing
void PlayFileRow(int32_t row, bool slide); // the same, or without the slide (before the first frame)
// A file of the file list shown, played as its row would be; false when it is no row of the list.
bool PlayListedFile(const std::u16string& path, bool slide);
// A folder or file a second start handed over (file: it names a file), once judged (ui/OpenTargets.h):
// the file list of the folder, or of the file's folder.
void ShowHandedOver(const std::u16string& path, bool file);
void OpenAlbumRow(int32_t row, int32_t tapX); // row 0: the folder's files; others: into the folder
void ShowFileList();                          // the file list of BrowseFolder, sliding in
void ToolbarBack();                           // up one folder, or from the files to their album list
void ToolbarNowPlaying();
void ToolbarQuit(); // asks the quit question
void QuitQuestionOk();
void QuitQuestionCancel();
void NowPlayingBack();  // the now-playing screen's back button: to the file list
void ToggleTrackList(); // the card turn between the cover and the track list

// The list motion of the touch handling, which the frame timer and the list keys drive. The touch
// handling sets these when it is created; while unset, the lists stay where they are.
struct ListMotionHooks {
    void (*KineticStep)(uint32_t elapsedMs) = nullptr; // the fling, bounce or settling moves on
    void (*ScrollList)(int32_t delta) = nullptr;       // the album or file list by -delta
    void (*ScrollTrackList)(int32_t delta) = nullptr;
    bool (*Moving)() = nullptr; // the list shown still moves by itself
};
extern ListMotionHooks ListMotion;

} // namespace zeplo
