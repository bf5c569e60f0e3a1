#include "library/CoverPicture.h"

#include <vector>

#include "formats/EmbeddedPicture.h"
#include "gfx/ImageLoader.h"
#include "platform/files/File.h"
#include "platform/files/FileFind.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/Skin.h"

namespace zeplo {

Surface CoverImage;
Surface ThumbImage;
Surface ReflectionImage;
bool CoverFound = false;
CoverSourceRecord CoverSource;

namespace {

// The folder of the file: the path before its last separator, which the search does not look for
// in the first two characters; empty when there is none.
std::u16string AlbumFolder(const std::u16string& path) {
    for (size_t i = path.size(); i-- > 2;) {
        if (path[i] == u'/') {
            return path.substr(0, i);
        }
    }
    return {};
}

// The picture beside the album's files; in the root when the folder is the root or unknown.
std::u16string PictureIn(const std::u16string& folder, std::u16string_view name) {
    std::u16string picture = folder.size() <= 1 ? std::u16string() : folder;
    picture.push_back(u'/');
    picture.append(name);
    return picture;
}

// The picture of that name beside the album's files in any letter case (a desktop writes
// "Folder.jpg", a camera "COVER.JPG"): the name as written first, else the first other spelling in
// code-unit order, so that the choice does not hang on the order of the folder's entries. Empty when
// there is none.
std::u16string FindPicture(const std::u16string& folder, std::u16string_view name) {
    std::u16string picture = PictureIn(folder, name);
    if (FileExists(picture)) {
        return picture;
    }
    FileFind find;
    std::u16string spelling;
    if (find.Open(folder.size() <= 1 ? u"/" : std::u16string_view(folder), name)) {
        FoundFile entry;
        while (find.Next(&entry)) {
            if (!entry.IsDirectory && (spelling.empty() || entry.Name < spelling)) {
                spelling = entry.Name;
            }
        }
    }
    return spelling.empty() ? std::u16string() : PictureIn(folder, spelling);
}

// A picture that cannot be mirrored (the empty default of a missing skin) leaves no stale reflection.
void Reflect(const Surface& picture) {
    if (ReflectionImage.MakeReflection(picture, 0) == 0) {
        ReflectionImage.Clear(false);
    }
}

// Shows the picture that load(surface, box size) decodes: at cover size, placed and reflected, and at
// thumbnail size, whose load decides whether the album's own picture is shown. False, with nothing
// changed, when it does not load at cover size.
template <typename Load> bool ShowCover(const Load& load) {
    if (!load(CoverImage, LayoutMetrics.CoverSize)) {
        return false;
    }
    PlaceCover(CoverImage);
    CoverFound = load(ThumbImage, LayoutMetrics.ThumbSize);
    Reflect(CoverImage);
    return true;
}

} // namespace

bool FileExists(const std::u16string& path) {
    File file;
    const bool exists = file.OpenRead(path);
    if (Settings.DebugOn != 0) {
        Log(u"%s %d", path.c_str(), exists ? 1 : 0);
    }
    return exists;
}

void LoadCover(const std::u16string& path) {
    const std::u16string folder = AlbumFolder(path);
    std::u16string candidate = FindPicture(folder, u"cover.jpg");
    if (candidate.empty()) {
        candidate = FindPicture(folder, u"folder.jpg");
    }
    const bool shown = ShowCover([&candidate](Surface& surface, int32_t size) {
        return LoadImageFile(surface, MainDisplay, candidate, ImageFit::FitBox, size, size);
    });
    if (shown) {
        CoverSource = {CoverKind::File, candidate};
        return;
    }
    if (ShowEmbeddedCover(path)) {
        return;
    }
    PlaceCover(Skin.DefaultCover);
    Reflect(Skin.DefaultCover);
    CoverFound = false;
    CoverSource = {};
}

bool ShowEmbeddedCover(const std::u16string& path) {
    const std::vector<uint8_t> picture = ReadEmbeddedPicture(path);
    const bool shown = !picture.empty() && ShowCover([&picture](Surface& surface, int32_t size) {
        return LoadImageMemory(surface, MainDisplay, picture.data(), picture.size(), ImageFit::FitBox, size,
                               size);
    });
    if (shown) {
        CoverSource = {CoverKind::Embedded, path};
    }
    return shown;
}

void PlaceCover(const Surface& picture) {
    ScreenLayoutRecord& l = ScreenLayout;
    l.CoverX = (ScreenMetrics.ScreenWidth - picture.Width) / 2;
    l.CoverY = ScreenMetrics.ScreenHeight - picture.Height - 50 * ScreenMetrics.Scale;
    if (l.CoverY < 0) {
        l.CoverY = 0;
    }
    l.ReflectionY = l.CoverY + picture.Height;
}

} // namespace zeplo
