#include "formats/Id3Tags.h"

#include "input/FileReader.h"

namespace zeplo {

bool ReadTags(const std::u16string& path, TrackInfo& info) {
    FileReader file;
    if (!file.Open(path)) {
        return false;
    }
    // An ID3v2 tag wins; the ID3v1 tag at the end is only the fallback.
    return ReadId3v2(file, info) || ReadId3v1(file, info);
}

} // namespace zeplo
