/*
 * Moves between the album list and the file list by changing the shared folder and view variables
 * and then rescanning. The folder must be set before the scan, which reads it. File rows are drawn
 * later by the worker, once the scan has released it.
 */
#include "library/LibraryNavigation.h"

#include "library/FileListWorker.h"
#include "library/FolderLists.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/Folders.h"

namespace zeplo {

void ListMusicFiles() {
    ScanFileList();
    if (FileCount() != 0 && ListWorker != nullptr) {
        ListWorker->RequestPass();
    }
}

void OpenFileList() {
    ListFolder = BrowseFolder;
    CurrentView = ViewMode::FileList;
    ListMusicFiles();
}

bool TapAlbumRow(int32_t row) {
    if (row < 0 || row >= FolderCount()) {
        return false;
    }
    // Kept before any move, so that ReturnToAlbumList can come back to this folder after row 0
    // opens its files.
    SavedBrowseFolder = BrowseFolder;
    if (row == 0) {
        OpenFileList();
        return false;
    }
    // Entries are "/" and a name, so the root takes the entry as it stands.
    BrowseFolder = BrowseFolder.size() == 1 ? FolderEntries[row] : BrowseFolder + FolderEntries[row];
    ScanFolderList();
    return true;
}

void GoUpFolder() {
    const std::u16string parent = ParentPath(BrowseFolder);
    if (!parent.empty()) {
        BrowseFolder = parent;
    }
    ScanFolderList();
}

void ReturnToAlbumList() {
    // Ends a running pass early, as the file list is leaving the screen.
    DrawAbort.store(1);
    CurrentView = ViewMode::AlbumList;
    BrowseFolder = SavedBrowseFolder;
    ScanFolderList();
}

} // namespace zeplo
