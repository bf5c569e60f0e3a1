// The format modules play through a decoding context of the test's own, without the engine: the
// whole of what they need from it is the context's interface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/LibmadReference.h"
#include "formats/DecodeContext.h"
#include "formats/Mp3Decoder.h"
#include "formats/Mp3Source.h"
#include "formats/OggSource.h"
#include "formats/WavSource.h"
#include "platform/files/Path.h"

namespace zeplo {
namespace {

using test::DecodeMusicWithLibmad;
using test::Mp3Fixture;
using test::ReadWholeFile;

// Hands out one buffer at a time and keeps what is queued, as an output that plays at once would.
class RecordingContext final : public DecodeContext {
public:
    RecordingContext() : decoder_(Mp3Decoder::Create()) {
        // ring_ already has its 16384 bytes when this body runs, and nothing resizes it later, so
        // the pointer kept in header_.Data stays valid.
        header_.Data = ring_.data();
        Cursor.Start(static_cast<uint32_t>(ring_.size()));
    }
    ~RecordingContext() override { Mp3Decoder::Destroy(decoder_); }
    // A copy would hold the same decoder_ for both destructors to destroy, and its header_.Data
    // would still point into the first object's ring_.
    RecordingContext(const RecordingContext&) = delete;
    RecordingContext& operator=(const RecordingContext&) = delete;

    // One header serves the whole run. It can be handed out again at once because QueueBuffer
    // copies the bytes into Played before it returns.
    WaveHeader* GetFreeBuffer() override { return &header_; }
    void QueueBuffer(WaveHeader* header, uint32_t bytes) override {
        Played.insert(Played.end(), header->Data, header->Data + bytes);
    }
    void ApplyPreamp(std::span<uint8_t>) override {}
    void ApplyReplayGain(std::span<uint8_t>) override {}
    // With drain set, QueueCurrent runs first so that a last, partly filled buffer is queued too;
    // the test relies on this before it compares Played.
    int32_t Finish(bool drain, bool) override {
        if (drain) {
            QueueCurrent();
        }
        return 1;
    }
    void ResetAfterSeek() override {
        SeekRequested.store(0);
        Cursor.Drop();
    }
    int32_t DecodeMpeg(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                       uint32_t* produced) override {
        return decoder_->Decode(input, output, consumed, produced);
    }
    void RecreateMpegDecoder() override {
        // The old decoder has to be destroyed first, while decoder_ still points to it. DecodeMpeg
        // works with the new one from its next call on.
        Mp3Decoder::Destroy(decoder_);
        decoder_ = Mp3Decoder::Create();
    }
    void DiscardQueuedAudio() override { Played.clear(); }

    std::vector<uint8_t> Played;

private:
    std::vector<uint8_t> ring_ = std::vector<uint8_t>(16384);
    WaveHeader header_;
    Mp3Decoder* decoder_;
};

std::string AudioFixture(const std::string& name) {
    return std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/audio/" + name;
}

TEST(DecodeContext, EachModulePlaysThroughAContextOfItsOwn) {
    // The bytes from offset 44 on are the expected output below, so the PCM data has to come
    // through unchanged.
    const std::vector<uint8_t> wav = ReadWholeFile(AudioFixture("pcm16.wav"));
    const std::vector<int16_t> mp3 = DecodeMusicWithLibmad(ReadWholeFile(Mp3Fixture("cbr128.mp3")));
    struct Case {
        const char* What;
        std::string Path;
        bool (*Open)(DecodeContext&, const std::u16string&);
        int32_t (*PlayFile)(DecodeContext&);
        std::vector<uint8_t> Expected; // empty: only the length is known
    } cases[] = {
        {"wav",
         AudioFixture("pcm16.wav"),
         WavSource::Open,
         WavSource::PlayFile,
         {wav.begin() + 44, wav.end()}},
        {"mp3",
         Mp3Fixture("cbr128.mp3"),
         Mp3Source::Open,
         Mp3Source::PlayFile,
         {reinterpret_cast<const uint8_t*>(mp3.data()),
          reinterpret_cast<const uint8_t*>(mp3.data() + mp3.size())}},
        {"ogg", AudioFixture("tone.ogg"), OggSource::Open, OggSource::PlayFile, {}},
    };
    for (Case& c : cases) {
        // A new context for each format starts with an empty Played and a fresh decoder, so no
        // case depends on the one before.
        RecordingContext context;
        ASSERT_TRUE(c.Open(context, WidePath(c.Path))) << c.What;
        ASSERT_EQ(c.PlayFile(context), kPlayEnded) << c.What;
        context.Finish(true, false);
        if (c.Expected.empty()) {
            // Samples take two bytes each: 1000 stereo frames, for example, would have to give
            // 1000 * 2 * 2 = 4000 bytes.
            EXPECT_EQ(context.Played.size(), size_t{context.TotalFrames.load()} * 2 * context.Format.Channels)
                << c.What;
        } else {
            EXPECT_TRUE(context.Played == c.Expected) << c.What;
        }
        context.CloseSource();
        EXPECT_FALSE(context.Reader.IsOpen()) << c.What;
    }
}

} // namespace
} // namespace zeplo
