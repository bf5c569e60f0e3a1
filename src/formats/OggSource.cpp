#include "formats/OggSource.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/PlayerEngine.h"
#include "formats/DecimalText.h"
#include "formats/Utf8.h"
#include "platform/files/Path.h"

namespace zeplo {

// One open file: Tremor owns the C file from a successful ov_open and closes it in ov_clear.
struct OggFile {
    OggVorbis_File Vorbis{};

    OggFile() = default;
    OggFile(const OggFile&) = delete;
    OggFile& operator=(const OggFile&) = delete;
    ~OggFile() { ov_clear(&Vorbis); }

    // nullptr when the path cannot be opened or is not Ogg Vorbis.
    static OggFileHandle Open(const std::u16string& path) {
        if (path.empty()) {
            return nullptr;
        }
        std::FILE* file = std::fopen(NativePath(path).c_str(), "rb");
        if (!file) {
            return nullptr;
        }
        OggFileHandle ogg(new OggFile);
        if (ov_open(file, &ogg->Vorbis, nullptr, 0) < 0) {
            std::fclose(file);
            return nullptr;
        }
        return ogg;
    }
};

void OggFileCloser::operator()(OggFile* file) const {
    delete file;
}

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
    if (path.empty()) {
        return false;
    }
    std::FILE* file = std::fopen(NativePath(path).c_str(), "rb");
    if (!file) {
        return false;
    }
    OggVorbis_File vorbis{};
    if (ov_test(file, &vorbis, nullptr, 0) != 0) {
        std::fclose(file);
        return false;
    }
    ov_clear(&vorbis); // closes the file
    return true;
}

bool OggSource::Open(PlayerEngine& engine, const std::u16string& path) {
    OggFileHandle ogg = OggFile::Open(path);
    if (!ogg) {
        return false;
    }
    ogg_int64_t total = ov_pcm_total(&ogg->Vorbis, -1);
    vorbis_info* info = ov_info(&ogg->Vorbis, -1);
    // The output plays one or two channels; refusing more here lets the next module try the file.
    if (total <= 0 || !info || info->channels < 1 || info->channels > 2) {
        return false;
    }
    engine.Path = path;
    engine.TotalFrames.store(static_cast<uint32_t>(total));
    engine.Format = FormatInfo{};
    engine.Format.Channels = info->channels;
    engine.Format.SampleRate = static_cast<int32_t>(info->rate);
    engine.Format.Bitrate = static_cast<int32_t>(info->bitrate_nominal / 1000);
    engine.Ogg = std::move(ogg);
    engine.Kind = FormatKind::OggVorbis;
    return true;
}

bool OggSource::Seek(PlayerEngine& engine, int32_t ms) {
    OggFile* ogg = engine.Ogg.get();
    if (!ogg) {
        return false;
    }
    int64_t target = static_cast<int64_t>(ms) * engine.Format.SampleRate / 1000;
    if (ov_pcm_seek_page(&ogg->Vorbis, target) != 0) {
        return false;
    }
    engine.SeekRequested.store(1);
    engine.PositionBase.store(static_cast<uint32_t>(ov_pcm_tell(&ogg->Vorbis)));
    engine.Output.Reset();
    return true;
}

void OggSource::Rewind(PlayerEngine& engine) {
    // The finish step runs this on the decoder thread, beside a seek from the window thread.
    CountedLockGuard guard(engine.DecodeLock);
    if (engine.Ogg.get()) {
        Seek(engine, 0);
    }
}

void OggSource::Close(PlayerEngine& engine) {
    engine.Ogg.reset();
}

int32_t OggSource::ReadPcm(OggFile* file, std::span<uint8_t> output, uint32_t* produced) {
    *produced = 0;
    if (!file) {
        return -2;
    }
    if (output.size() < kMinReadBytes) {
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

int32_t OggSource::PlayFile(PlayerEngine& engine) {
    OggFile* ogg = engine.Ogg.get();
    while (!engine.StopRequested.load()) {
        if (!engine.CurrentBuffer || engine.BufferSpace < kMinReadBytes) {
            if (engine.CurrentBuffer) {
                engine.QueueBuffer(engine.CurrentBuffer, engine.BufferBytes - engine.BufferSpace);
                engine.CurrentBuffer = nullptr;
            }
            if (engine.EndReached.load()) {
                return kPlayEnded;
            }
            engine.CurrentBuffer = engine.GetFreeBuffer();
            engine.BufferSpace = engine.BufferBytes;
            if (engine.SeekRequested.load()) {
                continue;
            }
        }
        int32_t code;
        {
            // Tremor reads and seeks the file from both threads, so the whole step is locked.
            CountedLockGuard guard(engine.DecodeLock);
            if (engine.SeekRequested.load()) {
                engine.ResetAfterSeek();
                continue;
            }
            uint8_t* free = engine.CurrentBuffer->Data + (engine.BufferBytes - engine.BufferSpace);
            uint32_t produced = 0;
            code = ReadPcm(ogg, {free, engine.BufferSpace}, &produced);
            engine.ApplyPreamp({free, produced});
            engine.BufferSpace -= produced;
        }
        if (code < 0) {
            return kPlayError;
        }
        if (code == 2) {
            return kPlayEnded;
        }
    }
    return kPlayStopped;
}

bool OggSource::GetTrackInfo(PlayerEngine& engine, TrackInfo& info) {
    // The decoder moves from link to link of a chained file under this lock.
    CountedLockGuard guard(engine.DecodeLock);
    OggFile* ogg = engine.Ogg.get();
    return ogg && ReadComments(&ogg->Vorbis, info);
}

bool OggSource::ReadFileTags(const std::u16string& path, TrackInfo& info) {
    if (!Probe(path)) {
        return false;
    }
    OggFileHandle ogg = OggFile::Open(path);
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
