#include "formats/Id3Tags.h"

#include "input/FileReader.h"

#include <algorithm>
#include <iterator>

namespace zeplo {

namespace {

template <size_t N> void TakeIfEmpty(char16_t (&field)[N], const char16_t (&fallback)[N]) {
    if (field[0] == 0) {
        std::copy(std::begin(fallback), std::end(fallback), std::begin(field));
    }
}

} // namespace

bool ReadTags(const std::u16string& path, TrackInfo& info) {
    FileReader file;
    if (!file.Open(path)) {
        return false;
    }
    // Each field from the ID3v2 tag, else from the ID3v1 tag: a v2 tag without text frames (written
    // for a picture, say) must not hide a good v1 tag.
    const bool v2 = ReadId3v2(file, info);
    TrackInfo v1{};
    if (!ReadId3v1(file, v1)) {
        return v2;
    }
    TakeIfEmpty(info.Title, v1.Title);
    TakeIfEmpty(info.Artist, v1.Artist);
    TakeIfEmpty(info.Album, v1.Album);
    TakeIfEmpty(info.Comment, v1.Comment);
    TakeIfEmpty(info.Genre, v1.Genre);
    info.Year = info.Year != 0 ? info.Year : v1.Year;
    info.TrackNumber = info.TrackNumber != 0 ? info.TrackNumber : v1.TrackNumber;
    return true;
}

} // namespace zeplo
