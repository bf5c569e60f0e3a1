#include <cstring>

#include "formats/ContainerTags.h"
#include "formats/TagBytes.h"
#include "formats/TagVisitor.h"
#include "input/ByteSource.h"

namespace zeplo {

bool VisitFileTags(ByteSource& file, TagVisitor& visitor) {
    CountedLockGuard sequence(file.SequenceLock());
    uint64_t tagEnd = 0;
    // An ID3v2 tag may stand in front of an MPEG, ADTS or FLAC stream.
    const bool id3 = VisitId3v2Tags(file, visitor, &tagEnd);
    if (id3 && !visitor.Done()) {
        VisitFlacTags(file, tagEnd, visitor);
    }
    return id3 || VisitFlacTags(file, 0, visitor) || VisitOggTags(file, visitor) ||
           VisitMp4Tags(file, visitor);
}

} // namespace zeplo
