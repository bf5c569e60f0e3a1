/*
 * Plays buffers through the audio backends and compares what arrives with what was written: SDL's
 * disk driver fills a temporary file, and the file backend feeds a MemorySink or a WAV file. A
 * test opens a device, prepares and writes headers, then waits until RecordDone has logged enough
 * of them in the fixture's DoneLog. The callback reaches that log through g_done, so a device must
 * be gone before TearDown clears the pointer. Tests that read a file close the device or the file
 * first, so the bytes are complete.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "platform/audio/AudioBackends.h"
#include "platform/audio/MemorySink.h"
#include "platform/files/TempFolder.h"
#include "platform/thread/Event.h"
#include "platform/thread/Tick.h"

namespace zeplo {
namespace {

// The block align and byte rate are derived: 2 channels of 16 bits give 4 bytes a frame, and at
// 44100 frames a second 176400 bytes.
PcmFormat MakeFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    PcmFormat format;
    format.FormatTag = kWaveFormatPcm;
    format.Channels = channels;
    format.SamplesPerSec = rate;
    format.BlockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.AvgBytesPerSec = rate * format.BlockAlign;
    format.BitsPerSample = bits;
    return format;
}

// Completion notices land here; the proc is a plain function, as the device interface wants.
struct DoneLog {
    std::mutex mutex;
    // Grows for the whole test and is never cleared, so a header that is played twice appears
    // twice.
    std::vector<WaveHeader*> order;
    Event changed{false};
};
// The callback receives only the header, so the log has to be found through a global. It is set in
// SetUp and null outside a test.
DoneLog* g_done = nullptr;

// May run on a device's thread or inside a call the test makes, so the list is changed under the
// lock.
void RecordDone(WaveHeader* header) {
    {
        std::lock_guard lock(g_done->mutex);
        g_done->order.push_back(header);
    }
    // Set after the lock is released, so a woken waiter does not run straight into a held mutex.
    g_done->changed.Set();
}

// Buffers of 16-bit samples, each sample distinct and never 0, so played data stands out from silence.
struct Buffers {
    std::vector<std::vector<uint8_t>> data;
    // Each header points into the block of the same index in data. A copy of this struct would
    // still point at the original's blocks.
    std::vector<WaveHeader> headers;

    Buffers(uint32_t count, uint32_t bytes) : data(count), headers(count) {
        // The count runs on across the buffers, so a swapped, lost or repeated buffer changes the
        // joined bytes. Samples stay distinct up to 32767 of them; the largest test here uses
        // 6020.
        int16_t next = 1;
        for (uint32_t i = 0; i < count; ++i) {
            data[i].resize(bytes);
            for (uint32_t at = 0; at + 1 < bytes; at += 2) {
                std::memcpy(&data[i][at], &next, 2);
                next = static_cast<int16_t>(next == 32767 ? 1 : next + 1);
            }
            headers[i].Data = data[i].data();
            headers[i].BufferLength = bytes;
        }
    }
    std::vector<uint8_t> Joined() const {
        std::vector<uint8_t> all;
        for (const auto& block : data) {
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
};

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_done = &done_;
        // SDL's disk driver takes its output path and delay from the environment, so both are set
        // before a test opens a device.
        diskFile_ = dir_ / "out.raw";
        ::setenv("SDL_DISKAUDIOFILE", diskFile_.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "2", 1); // ten times real time keeps the tests short
    }
    void TearDown() override { g_done = nullptr; }

    // Waits until count notices have come.
    bool WaitForDone(size_t count) {
        // The count is a total since the test began, not since the last call. It is checked before
        // each wait, so notices that came early are seen at once, and the limit on rounds turns a
        // lost notice into a failure, not a hang.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(done_.mutex);
                if (done_.order.size() >= count) {
                    return true;
                }
            }
            done_.changed.Wait(10);
        }
        return false;
    }

    std::vector<WaveHeader*> DoneOrder() {
        // Returns a copy made under the lock, since a device's thread may append while the caller
        // compares.
        std::lock_guard lock(done_.mutex);
        return done_.order;
    }

    static std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<uint8_t> DiskBytes() const { return FileBytes(diskFile_); }

    DoneLog done_;
    test::TempFolder temp_;
    // Declared after temp_, because members are built in order and this one asks temp_ for its
    // path.
    const std::filesystem::path dir_ = temp_.Native();
    std::filesystem::path diskFile_;
};

// The disk file holds silence, then exactly the played bytes, then silence.
void ExpectPlayedBetweenSilence(const std::vector<uint8_t>& disk, const std::vector<uint8_t>& played) {
    size_t first = 0;
    // The start is the first byte that is not 0, so the first played sample needs a non-zero low
    // byte. Sample 1 is stored as 01 00, and 1000 at the reduced volume is 501, stored as F5 01.
    while (first < disk.size() && disk[first] == 0) {
        ++first;
    }
    // Has to stop the check here: std::equal below reads played.size() bytes from the disk data
    // without knowing where it ends.
    ASSERT_GE(disk.size(), first + played.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), disk.begin() + static_cast<std::ptrdiff_t>(first)));
    for (size_t i = first + played.size(); i < disk.size(); ++i) {
        ASSERT_EQ(disk[i], 0) << "at " << i;
    }
}

TEST_F(AudioDeviceTest, SdlDiskPlaysExactBytesAndHandsEachBufferBackOnceInOrder) {
    Buffers buffers(4, 3000); // not a multiple of SDL's callback size: buffers straddle callbacks
    {
        // The inner scope destroys the device and then the backend before the disk file is read,
        // so everything written has reached it.
        auto backend = CreateSdlAudioBackend("disk");
        ASSERT_GE(backend->DeviceCount(), 1u);
        AudioResult result;
        auto device = backend->Open(MakeFormat(2, 44100, 16), &RecordDone, result);
        ASSERT_EQ(result, AudioResult::Ok);
        device->Pause(); // all four stay queued until the restart
        for (auto& header : buffers.headers) {
            ASSERT_EQ(device->Prepare(&header), AudioResult::Ok);
            ASSERT_EQ(device->Write(&header), AudioResult::Ok);
        }
        // The pause guarantees that the header is still queued. The refusal must leave the queue
        // as it was, or the notices and the bytes compared below would contain buffer 0 twice.
        EXPECT_EQ(device->Write(&buffers.headers[0]), AudioResult::Error) << "a queued header is refused";
        device->Restart();
        ASSERT_TRUE(WaitForDone(4));
        uint64_t frames = 0;
        device->GetPosition(frames);
        // 12000 bytes at 4 bytes a stereo frame are 3000 frames; the silence around them is not
        // counted.
        EXPECT_EQ(frames, 4u * 3000 / 4);
    }
    std::vector<WaveHeader*> expected;
    for (auto& header : buffers.headers) {
        expected.push_back(&header);
        // A returned header has its done flag set and its in-queue flag cleared.
        EXPECT_EQ(header.Flags & (kWaveHeaderDone | kWaveHeaderInQueue), kWaveHeaderDone);
    }
    EXPECT_EQ(DoneOrder(), expected);
    ExpectPlayedBetweenSilence(DiskBytes(), buffers.Joined());
}

// The low word is 128 * 257 = 32896 and applies to the right channel too, although the high word
// is 0.
TEST_F(AudioDeviceTest, SdlVolumeLowWordScalesBothChannels) {
    // Level 128 as the design stores it: 128 x 257 with a zero high word.
    std::vector<int16_t> frames = {1000, 1000, -20000, 30000, 32767, -32768};
    WaveHeader header;
    header.Data = reinterpret_cast<uint8_t*>(frames.data());
    header.BufferLength = static_cast<uint32_t>(frames.size() * 2);
    {
        auto backend = CreateSdlAudioBackend("disk");
        AudioResult result;
        auto device = backend->Open(MakeFormat(2, 22050, 16), &RecordDone, result);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->SetVolume(128 * 257), AudioResult::Ok);
        uint32_t volume = 0;
        device->GetVolume(volume);
        EXPECT_EQ(volume, 128u * 257);
        device->Prepare(&header);
        device->Write(&header);
        ASSERT_TRUE(WaitForDone(1));
    }
    std::vector<int16_t> expected;
    expected.reserve(frames.size());
    for (int16_t sample : frames) {
        // The product is an int and fits, as 32768 * 32896 is about 1.08 billion. The division
        // truncates toward zero: 1000 becomes 501 and -20000 becomes -10039.
        expected.push_back(static_cast<int16_t>(sample * 32896 / 65535));
    }
    std::vector<uint8_t> expectedBytes(expected.size() * 2);
    std::memcpy(expectedBytes.data(), expected.data(), expectedBytes.size());
    ExpectPlayedBetweenSilence(DiskBytes(), expectedBytes);
}

TEST_F(AudioDeviceTest, SdlPauseHoldsAndResetReturnsEveryQueuedBuffer) {
    Buffers buffers(3, 4096);
    auto backend = CreateSdlAudioBackend("disk");
    AudioResult result;
    auto device = backend->Open(MakeFormat(1, 8000, 16), &RecordDone, result);
    ASSERT_NE(device, nullptr);
    device->Pause();
    for (auto& header : buffers.headers) {
        device->Prepare(&header);
        device->Write(&header);
    }
    // Long enough for a device that ignored the pause to have handed something back.
    SleepMs(100);
    EXPECT_TRUE(DoneOrder().empty()) << "nothing plays while paused";
    ASSERT_EQ(device->Reset(), AudioResult::Ok);
    // Checked without WaitForDone, because Reset itself must deliver the notices before it
    // returns.
    EXPECT_EQ(DoneOrder().size(), 3u) << "every buffer is back before Reset returns";
    // Starts at 1 so that the 0 expected below must come from GetPosition.
    uint64_t frames = 1;
    device->GetPosition(frames);
    EXPECT_EQ(frames, 0u);

    // Still paused after the reset; a restart plays what is written next.
    device->Write(&buffers.headers[0]);
    EXPECT_EQ(DoneOrder().size(), 3u);
    device->Restart();
    // The fourth notice is buffer 0 for the second time. It was written again without a new
    // Prepare, so a reset leaves headers prepared.
    ASSERT_TRUE(WaitForDone(4));
    device->GetPosition(frames);
    // Counted from the reset: 4096 bytes of 16-bit mono are 2048 frames.
    EXPECT_EQ(frames, 2048u);
}

TEST_F(AudioDeviceTest, SdlUnknownDriverHasNoDevice) {
    auto backend = CreateSdlAudioBackend("no-such-driver");
    EXPECT_EQ(backend->DeviceCount(), 0u);
    // Starts as Ok so that NoDevice can only come from Open.
    AudioResult result = AudioResult::Ok;
    EXPECT_EQ(backend->Open(MakeFormat(2, 44100, 16), &RecordDone, result), nullptr);
    EXPECT_EQ(result, AudioResult::NoDevice);
}

TEST_F(AudioDeviceTest, FileDeviceWritesUnpacedHonoursPauseAndReset) {
    auto sink = std::make_shared<test::MemorySink>();
    auto backend = CreateFileAudioBackend(sink);
    Buffers buffers(5, 1000);
    AudioResult result;
    auto device = backend->Open(MakeFormat(2, 48000, 16), &RecordDone, result);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(sink->Begins(), 1);
    for (auto& header : buffers.headers) {
        device->Prepare(&header);
    }
    device->Write(&buffers.headers[0]);
    device->Write(&buffers.headers[1]);
    // Less than the whole ring waits for more, or for a caller that asks where the output is.
    uint64_t frames = 0;
    // Called for its side effect: asking for the position makes the device hand over the two
    // queued buffers, although five would make a batch.
    device->GetPosition(frames);
    ASSERT_TRUE(WaitForDone(2));

    device->Pause();
    device->Write(&buffers.headers[2]);
    device->Write(&buffers.headers[3]);
    EXPECT_EQ(sink->Size(), 2000u) << "paused: nothing goes to the sink";
    // Returns buffers 2 and 3 to the caller without passing them to the sink, which is why the
    // expected bytes below go from buffer 1 straight to buffer 4.
    device->Reset();
    EXPECT_EQ(DoneOrder().size(), 4u);
    frames = 1;
    device->GetPosition(frames);
    EXPECT_EQ(frames, 0u);

    device->Restart();
    device->SetVolume(128 * 257); // both channels at 32896 / 65535, on the way out only
    device->Write(&buffers.headers[4]);
    ASSERT_TRUE(WaitForDone(5));
    device->GetPosition(frames);
    // Only buffer 4 counts after the reset: 1000 bytes at 4 bytes a frame.
    EXPECT_EQ(frames, 250u);
    // Closing the device is what ends the sink.
    device.reset();
    EXPECT_EQ(sink->Ends(), 1);

    // Buffers 0 and 1 went out before the volume was changed, so they are expected as written and
    // only buffer 4 is scaled.
    std::vector<uint8_t> expected = buffers.data[0];
    expected.insert(expected.end(), buffers.data[1].begin(), buffers.data[1].end());
    std::vector<int16_t> last(500);
    std::memcpy(last.data(), buffers.data[4].data(), 1000);
    for (int16_t& sample : last) {
        sample = static_cast<int16_t>(sample * 32896 / 65535);
    }
    const auto* lastBytes = reinterpret_cast<const uint8_t*>(last.data());
    expected.insert(expected.end(), lastBytes, lastBytes + 1000);
    EXPECT_EQ(sink->Pcm(), expected);
    // Buffers fills its data the same way every time, so a fresh one shows what buffer 4 held
    // before it was played.
    EXPECT_EQ(buffers.data[4], Buffers(5, 1000).data[4]) << "the caller's buffer is left as written";
}

// A restart asks for what is queued now; a buffer written after it, to an empty queue, must not wait
// for a whole batch that never comes: on the caller's thread for a sink that takes everything at once,
// on the device's own for one that keeps time.
TEST_F(AudioDeviceTest, FileDeviceHandsOverABufferWrittenAfterARestart) {
    // Differs from MemorySink only in saying that it keeps time, which makes the device play from
    // its own thread.
    struct PacedMemorySink : test::MemorySink {
        bool Paced() const override { return true; }
    };
    for (const bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced" : "unpaced");
        // The log carries over from the unpaced round to the paced one, so the second round waits
        // for notice 2, not 1.
        const size_t before = DoneOrder().size();
        std::shared_ptr<test::MemorySink> sink =
            paced ? std::make_shared<PacedMemorySink>() : std::make_shared<test::MemorySink>();
        auto backend = CreateFileAudioBackend(sink);
        Buffers buffers(6, 1000); // a batch is three paced, all six unpaced
        AudioResult result;
        auto device = backend->Open(MakeFormat(2, 48000, 16), &RecordDone, result);
        ASSERT_NE(device, nullptr);
        for (auto& header : buffers.headers) {
            device->Prepare(&header);
        }
        // Nothing is queued yet, so the restart finds no buffer to hand over and the write below
        // is the first the device sees.
        device->Pause();
        device->Restart();
        SleepMs(20); // a paced device's thread has seen the empty queue and sleeps again
        device->Write(&buffers.headers[0]);
        EXPECT_TRUE(WaitForDone(before + 1));
        EXPECT_EQ(sink->Size(), 1000u);
    }
}

// Reads a little-endian value; the caller makes sure that four bytes exist at the offset.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST_F(AudioDeviceTest, WaveFileSinkWritesHeaderAndPatchesSizesAtEveryClose) {
    const auto path = dir_ / "out.wav";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    auto backend = CreateFileAudioBackend(CreateWaveFileSink(file));
    Buffers buffers(2, 600);
    // Each buffer gets a device of its own on the same sink, so the second open must append its
    // samples behind the first and the close must count both.
    for (auto& header : buffers.headers) {
        AudioResult result;
        auto device = backend->Open(MakeFormat(1, 22050, 16), &RecordDone, result);
        ASSERT_NE(device, nullptr);
        device->Prepare(&header);
        device->Write(&header);
        // The header's index plus one is the total number of notices due, 1 and then 2.
        ASSERT_TRUE(WaitForDone(&header - buffers.headers.data() + 1));
    }
    AudioResult refused;
    // The file already has a header that says mono, and one WAV header cannot describe stereo data
    // as well.
    EXPECT_EQ(backend->Open(MakeFormat(2, 22050, 16), &RecordDone, refused), nullptr);
    EXPECT_EQ(refused, AudioResult::BadFormat);
    // The test opened the file and closes it itself, which also flushes it before it is read back.
    std::fclose(file);

    const std::vector<uint8_t> wav = FileBytes(path);
    ASSERT_EQ(wav.size(), 44u + 1200);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 are 36, plus the
    // samples.
    EXPECT_EQ(ReadU32(wav, 4), 36u + 1200);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(ReadU32(wav, 16), 16u);
    EXPECT_EQ(ReadU32(wav, 20), 1u | 1u << 16); // PCM, mono
    EXPECT_EQ(ReadU32(wav, 24), 22050u);
    // 22050 frames of 2 bytes each. The next word packs two 16-bit fields, the block align of 2
    // and the 16 bits per sample.
    EXPECT_EQ(ReadU32(wav, 28), 44100u);
    EXPECT_EQ(ReadU32(wav, 32), 2u | 16u << 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(ReadU32(wav, 40), 1200u);
    EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), buffers.Joined().begin()));
}

// Buffers queued while paused go out together at the restart, in order and at the device's volume,
// and the header counts them all.
TEST_F(AudioDeviceTest, QueuedBuffersReachTheWaveFileTogetherInOrderAtTheVolume) {
    const auto path = dir_ / "batch.wav";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    auto backend = CreateFileAudioBackend(CreateWaveFileSink(file));
    Buffers buffers(20, 602);
    AudioResult result;
    auto device = backend->Open(MakeFormat(1, 22050, 16), &RecordDone, result);
    ASSERT_NE(device, nullptr);
    device->Pause();
    // Set before the restart, so it applies to all 20 buffers.
    device->SetVolume(128 * 257);
    for (auto& header : buffers.headers) {
        device->Prepare(&header);
        device->Write(&header);
    }
    device->Restart();
    ASSERT_TRUE(WaitForDone(buffers.headers.size()));
    // The sizes in the header are patched when the device closes, so that has to happen while the
    // file is still open.
    device.reset();
    std::fclose(file);

    std::vector<uint8_t> expected = buffers.Joined();
    // Scales the expected bytes in place with the device's own truncation: sample 1 becomes 0 and
    // sample 2 becomes 1. memcpy avoids reading a byte array as 16-bit values.
    for (size_t at = 0; at + 1 < expected.size(); at += 2) {
        int16_t sample;
        std::memcpy(&sample, &expected[at], 2);
        sample = static_cast<int16_t>(sample * 32896 / 65535);
        std::memcpy(&expected[at], &sample, 2);
    }
    const std::vector<uint8_t> wav = FileBytes(path);
    ASSERT_EQ(wav.size(), 44u + expected.size());
    // 20 buffers of 602 bytes are 12040, so the RIFF size is 12076.
    EXPECT_EQ(ReadU32(wav, 4), 36u + expected.size());
    EXPECT_EQ(ReadU32(wav, 40), expected.size());
    EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), expected.begin()));
    EXPECT_EQ(buffers.data[3], Buffers(20, 602).data[3]) << "the caller's buffers are left as written";
}

} // namespace
} // namespace zeplo
