#include "formats/OggSource.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "formats/DecimalText.h"
#include "formats/Utf8.h"

namespace zeplo {

namespace {

// Tremor asks for a kilobyte at a time; it is served from a chunk read ahead from the source, so a
// file sees one system read per chunk. A seek drops the chunk. A source that cannot move (a stream)
// makes Tremor treat the data as unseekable.
class ReadAhead {
public:
    explicit ReadAhead(ByteSource& source) : source_(source) {}

    // Bytes copied, 0 at the end; false on an error of the source.
    bool Read(uint8_t* buffer, size_t wanted, size_t* copied) {
        *copied = 0;
        if (at_ == filled_) {
            uint32_t got = 0;
            if (!source_.Read(chunk_.get(), kChunkBytes, &got)) {
                return false;
            }
            at_ = 0;
            filled_ = got;
        }
        *copied = std::min<size_t>(wanted, filled_ - at_);
        std::memcpy(buffer, chunk_.get() + at_, *copied);
        at_ += static_cast<uint32_t>(*copied);
        return true;
    }

    // The position of the next byte Read hands out, or NoPosition.
    uint64_t Tell() {
        const uint64_t position = source_.Seek(0, SeekOrigin::Current);
        return position == NoPosition ? NoPosition : position - (filled_ - at_);
    }

    bool Seek(int64_t offset, SeekOrigin origin) {
        if (origin == SeekOrigin::Current) {
            const uint64_t position = Tell();
            if (position == NoPosition) {
                return false;
            }
            offset += static_cast<int64_t>(position);
            origin = SeekOrigin::Begin;
        }
        at_ = filled_ = 0;
        return source_.Seek(offset, origin) != NoPosition;
    }

private:
    static constexpr uint32_t kChunkBytes = 16384;

    ByteSource& source_;
    std::unique_ptr<uint8_t[]> chunk_ = std::make_unique<uint8_t[]>(kChunkBytes);
    uint32_t at_ = 0;
    uint32_t filled_ = 0;
};

size_t ReadSource(void* buffer, size_t size, size_t count, void* source) {
    const size_t wanted = size * count;
    if (size == 0 || wanted == 0) {
        return 0;
    }
    size_t copied = 0;
    if (!static_cast<ReadAhead*>(source)->Read(static_cast<uint8_t*>(buffer), wanted, &copied)) {
        return 0; // errno is set: Tremor reports a read error
    }
    errno = 0;
    return copied / size;
}

int SeekSource(void* source, ogg_int64_t offset, int whence) {
    const SeekOrigin origin = whence == SEEK_SET   ? SeekOrigin::Begin
                              : whence == SEEK_CUR ? SeekOrigin::Current
                                                   : SeekOrigin::End;
    return static_cast<ReadAhead*>(source)->Seek(offset, origin) ? 0 : -1;
}

long TellSource(void* source) {
    const uint64_t position = static_cast<ReadAhead*>(source)->Tell();
    return position == NoPosition ? -1 : static_cast<long>(position);
}

// The source belongs to its owner, who closes it.
constexpr ov_callbacks kSourceCallbacks = {ReadSource, SeekSource, nullptr, TellSource};

} // namespace

// One open Vorbis stream over a byte source, cleared with the object.
struct OggFile final : ModuleState {
    explicit OggFile(ByteSource& source) : Source(source) {}

    ReadAhead Source;
    OggVorbis_File Vorbis{};
    bool Opened = false;

    OggFile(const OggFile&) = delete;
    OggFile& operator=(const OggFile&) = delete;
    ~OggFile() override {
        if (Opened) {
            ov_clear(&Vorbis);
        }
    }

    // nullptr when the source does not hold Ogg Vorbis.
    static std::unique_ptr<OggFile> Open(ByteSource& source) {
        auto ogg = std::make_unique<OggFile>(source);
        if (ov_open_callbacks(&ogg->Source, &ogg->Vorbis, nullptr, 0, kSourceCallbacks) < 0) {
            return nullptr; // Tremor has released what it took
        }
        ogg->Opened = true;
        return ogg;
    }
};

namespace {

bool ReadComments(OggVorbis_File* vorbis, TrackInfo& info) {
    vorbis_comment* comment = ov_comment(vorbis, -1);
    if (!comment) {
        return false;
    }
    OggComments slots{};
    OggSource::ParseComments(comment->user_comments, comment->comment_lengths, comment->comments, &slots);
    OggSource::CommentsToTrackInfo(slots, info);
    return true;
}

void CopyText(const char16_t* from, char16_t* to) {
    int32_t i = 0;
    for (; i < TrackInfo::TextCapacity - 1 && from[i] != 0; ++i) {
        to[i] = from[i];
    }
    to[i] = 0;
}

} // namespace

bool OggSource::Probe(const std::u16string& path) {
    FileReader reader;
    if (path.empty() || !reader.Open(path)) {
        return false;
    }
    ReadAhead source(reader);
    OggVorbis_File vorbis{};
    if (ov_test_callbacks(&source, &vorbis, nullptr, 0, kSourceCallbacks) != 0) {
        return false;
    }
    ov_clear(&vorbis);
    return true;
}

bool OggSource::Open(DecodeContext& context, const std::u16string& path) {
    if (path.empty() || !context.Reader.Open(path)) {
        return false;
    }
    std::unique_ptr<OggFile> ogg = OggFile::Open(context.Reader);
    ogg_int64_t total = ogg ? ov_pcm_total(&ogg->Vorbis, -1) : 0;
    vorbis_info* info = ogg ? ov_info(&ogg->Vorbis, -1) : nullptr;
    // The output plays one or two channels; refusing more here lets the next module try the file.
    if (total <= 0 || !info || info->channels < 1 || info->channels > 2) {
        ogg.reset();
        context.CloseSource();
        return false;
    }
    context.Path = path;
    context.TotalFrames.store(static_cast<uint32_t>(total));
    context.Format = FormatInfo{};
    context.Format.Channels = info->channels;
    context.Format.SampleRate = static_cast<int32_t>(info->rate);
    context.Format.Bitrate = static_cast<int32_t>(info->bitrate_nominal / 1000);
    context.State = std::move(ogg);
    context.Kind = FormatKind::OggVorbis;
    return true;
}

bool OggSource::Seek(DecodeContext& context, int32_t ms) {
    OggFile* ogg = context.StateAs<OggFile>();
    if (!ogg) {
        return false;
    }
    int64_t target = static_cast<int64_t>(ms) * context.Format.SampleRate / 1000;
    // To the very sample; the start of the page holding it only where the exact seek fails (a damaged
    // stretch Tremor cannot decode up to the target).
    if (ov_pcm_seek(&ogg->Vorbis, target) != 0 && ov_pcm_seek_page(&ogg->Vorbis, target) != 0) {
        return false;
    }
    context.SeekRequested.store(1);
    context.PositionBase.store(static_cast<uint32_t>(ov_pcm_tell(&ogg->Vorbis)));
    context.DiscardQueuedAudio();
    return true;
}

void OggSource::Rewind(DecodeContext& context) {
    // The finish step runs this on the decoder thread, beside a seek from the window thread.
    CountedLockGuard guard(context.DecodeLock);
    if (context.StateAs<OggFile>()) {
        Seek(context, 0);
    }
}

void OggSource::Close(DecodeContext& context) {
    context.CloseSource();
}

int32_t OggSource::ReadPcm(OggFile* file, std::span<uint8_t> output, uint32_t* produced) {
    *produced = 0;
    if (!file) {
        return -2;
    }
    // Tremor reads whole sample frames and reports 0, as at the end, when not one fits.
    const vorbis_info* info = ov_info(&file->Vorbis, -1);
    if (info == nullptr || output.size() < 2 * static_cast<size_t>(std::max(info->channels, 1))) {
        return 1;
    }
    int bitstream = 0;
    int length = static_cast<int>(std::min<size_t>(output.size(), 1u << 30));
    long got = ov_read(&file->Vorbis, reinterpret_cast<char*>(output.data()), length, &bitstream);
    if (got == 0) {
        return 2;
    }
    if (got == OV_HOLE) {
        // Data was lost (a damaged or missing page); the decoder resumes at the next good page.
        return 0;
    }
    if (got < 0) {
        return -2;
    }
    *produced = static_cast<uint32_t>(got);
    return 0;
}

int32_t OggSource::PlayFile(DecodeContext& context) {
    OggFile* ogg = context.StateAs<OggFile>();
    while (!context.StopRequested.load()) {
        // Low rates have small buffers (2048 bytes for 8 kHz mono): each is filled to the last byte.
        if (!context.Cursor.HasBuffer() || context.Cursor.Space() == 0) {
            context.QueueCurrent();
            context.TakeBuffer();
            if (context.SeekRequested.load() || !context.Cursor.HasBuffer()) {
                continue;
            }
        }
        int32_t code;
        {
            // Tremor reads and seeks the file from both threads, so the whole step is locked.
            CountedLockGuard guard(context.DecodeLock);
            if (context.SeekRequested.load()) {
                context.ResetAfterSeek();
                continue;
            }
            const std::span<uint8_t> free = context.Cursor.Free();
            uint32_t produced = 0;
            code = ReadPcm(ogg, free, &produced);
            context.ApplyPreamp(free.first(produced));
            context.Cursor.Fill(produced);
        }
        if (code < 0) {
            return kPlayError;
        }
        if (code == 2) {
            return kPlayEnded;
        }
        if (code == 1) {
            context.QueueCurrent(); // a room smaller than a frame: the buffer is full
        }
    }
    return kPlayStopped;
}

bool OggSource::GetTrackInfo(DecodeContext& context, TrackInfo& info) {
    // The decoder moves from link to link of a chained file under this lock.
    CountedLockGuard guard(context.DecodeLock);
    OggFile* ogg = context.StateAs<OggFile>();
    return ogg && ReadComments(&ogg->Vorbis, info);
}

bool OggSource::ReadFileTags(const std::u16string& path, TrackInfo& info) {
    FileReader reader;
    if (path.empty() || !reader.Open(path)) {
        return false;
    }
    std::unique_ptr<OggFile> ogg = OggFile::Open(reader);
    return ogg && ReadComments(&ogg->Vorbis, info);
}

void OggSource::ParseComments(char* const* comments, const int* lengths, int32_t count, OggComments* out) {
    struct Slot {
        const char* Key;
        char16_t* Text;
    };
    const Slot slots[] = {{"DATE", out->Date},      {"TRACKNUMBER", out->TrackNumber},
                          {"TITLE", out->Title},    {"ARTIST", out->Artist},
                          {"ALBUM", out->Album},    {"GENRE", out->Genre},
                          {"COMMENT", out->Comment}};
    for (int32_t i = 0; i < count; ++i) {
        if (!comments[i]) {
            continue;
        }
        // A comment is counted by its length, not its terminator.
        std::string text(comments[i],
                         lengths ? static_cast<size_t>(std::max(lengths[i], 0)) : std::strlen(comments[i]));
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = text.substr(0, equals);
        for (char& c : key) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        for (const Slot& slot : slots) {
            if (key == slot.Key) {
                Utf8ToWide(text.c_str() + equals + 1, slot.Text, OggComments::kCapacity);
            }
        }
    }
}

void OggSource::CommentsToTrackInfo(const OggComments& comments, TrackInfo& info) {
    info.TrackNumber = DecimalValue(comments.TrackNumber);
    info.Year = DecimalValue(comments.Date);
    CopyText(comments.Title, info.Title);
    CopyText(comments.Artist, info.Artist);
    CopyText(comments.Album, info.Album);
    CopyText(comments.Comment, info.Comment);
    CopyText(comments.Genre, info.Genre);
}

} // namespace zeplo
