#pragma once
// The tag reader of each container, for VisitFileTags: each reports to the visitor what its container
// holds, and is false when the file is not of its kind where it looks.
#include <cstdint>

namespace zeplo {

class ByteSource;
class TagVisitor;

// The ID3v2 tag at byte 0 (TXXX texts by their description, APIC and PIC pictures); *end gets the
// offset where the tag ends.
bool VisitId3v2Tags(ByteSource& file, TagVisitor& visitor, uint64_t* end);
// The FLAC metadata blocks of a stream whose "fLaC" lies at start (comments and PICTURE blocks).
bool VisitFlacTags(ByteSource& file, uint64_t start, TagVisitor& visitor);
// The comment header of the first logical stream of an Ogg Vorbis or Ogg Opus file.
bool VisitOggTags(ByteSource& file, TagVisitor& visitor);
// The iTunes-style item list of an MPEG-4 file: freeform "----" texts and "covr" pictures.
bool VisitMp4Tags(ByteSource& file, TagVisitor& visitor);

} // namespace zeplo
