#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/EqualizerSettings.h"
#include "audio/Preamp.h"
#include "audio/WaveOutput.h"
#include "core/EngineTypes.h"
#include "engine/DecoderPlugin.h"
#include "engine/EffectChain.h"
#include "formats/StreamContext.h"
#include "formats/TrackInfo.h"
#include "platform/thread/CountedLock.h"
#include "platform/thread/Thread.h"

namespace zeplo {

class MessageQueue;
struct FormatModule;

// The whole audio side of the player behind one object: it opens a local file with the first format
// module that accepts it, decodes it on a thread of its own, runs the PCM through the effects into
// the wave output and posts status changes to one window.
//
// Locks, always in this order: ControlLock before DecodeLock; the output's locks before the effects'
// locks; the file reader's lock innermost. ControlLock serialises the control operations (Open, Close,
// Play, Pause, Stop, Seek, GetPosition) and is held by the decoder thread while it opens the output.
// DecodeLock is held by Seek and by the decoder thread around each step that moves the source, so a
// seek never moves the source under a running step. Nothing takes ControlLock while holding
// DecodeLock. The flags shared with the decoder thread are atomics written by one side at a time.
class PlayerEngine final : public StreamContext {
public:
    // nullptr when memory is short. The output plays through SDL audio unless a backend is given.
    static PlayerEngine* Create();
    static PlayerEngine* Create(std::unique_ptr<AudioBackend> backend);
    static void Destroy(PlayerEngine* engine);

    int32_t Open(const std::u16string& path);
    // The file to play when the open one ends, for gapless albums: the decoder thread opens it then
    // and plays on; with the open track's rate, channels and bits the output stays open and the join
    // is seamless, else it plays out and opens anew. MSG_ENGINE_TRACK tells when it is heard. It
    // replaces any files set before; empty clears them. Close forgets them, and taking one drops it.
    void SetNextTrack(const std::u16string& path);
    // One more file behind those set (a player that knows the whole list hands it over at once).
    void AppendNextTrack(const std::u16string& path);
    // Whether a next track is set and not taken yet.
    bool HasNextTrack();
    // The ReplayGain values applied to the tracks opened from now on (the open one keeps its gain).
    void SetReplayGain(ReplayGainMode mode);
    // Accepts an "http://" URL for the stream reader; the stream connects at Play.
    int32_t OpenUrl(const std::u16string& url);
    void Close();
    int32_t Play();
    void Pause();
    void Stop();
    int32_t Seek(int32_t ms);
    int32_t SeekForward(int32_t ms);
    int32_t SeekBackward(int32_t ms);
    uint32_t GetPosition();
    uint32_t GetDuration() const;
    PlayerStatus GetStatus() const override { return status_.load(); }
    void SetNotifyWindow(MessageQueue* window) {
        notifyWindow_.store(window);
        Stream.SetNotifyWindow(window);
    }

    int32_t GetFileInfo(TrackInfo& info);
    int32_t GetFileInfoForPath(const std::u16string& path, TrackInfo& info);
    int32_t IsSupportedFile(const std::u16string& path);
    // Whether a file name has the extension of a format this engine plays (built in or declared by a
    // loaded plug-in): the one rule for what the library lists. The name alone counts.
    int32_t IsPlayableName(std::u16string_view name) const;
    // Those extensions, lower case without the dot, built-in ones first.
    std::vector<std::u16string> GetPlayableExtensions() const;
    void GetStreamFormat(FormatSummary& summary);
    static void GetGenreName(int32_t genre, std::u16string& name);

    void SetVolume(uint32_t level);
    uint32_t GetVolume();
    void SetEqualizer(const EqualizerSettings& settings);
    void GetEqualizer(EqualizerSettings& settings) const;
    void SetEffect(int32_t kind, const EffectSettings& settings);
    void GetEffect(int32_t kind, EffectSettings& settings) const;
    void SetBassBoost(int32_t level);
    int32_t GetBassBoost() const;
    int32_t SetOutputConfig(const OutputConfig& config);
    void GetOutputConfig(OutputConfig& config) const;
    void SetLevelMeter(int32_t on) { Output.SetLevelMeter(on); }
    int32_t GetLevelMeter() const { return Output.LevelMeter(); }
    void ReleaseOutput();
    // Why the output could not be opened, as the system said it; empty when it said nothing.
    std::u16string GetOutputError() const;
    // Output bytes of all buffers and of the queued ones; the stream's capacity and filled bytes.
    void GetBufferStatus(uint32_t* outputTotal, uint32_t* outputQueued, uint32_t* streamTotal,
                         uint32_t* streamFilled);
    StreamState GetStreamState() const { return StreamStatus.load(); }
    // Station name, genre and URL from the stream's headers (each output of 260 characters may be null).
    int32_t GetStreamInfo(char16_t* name, char16_t* genre, char16_t* url);
    // The title an Ogg stream's comments gave, else the last ICY title (260 characters).
    int32_t GetStreamTitle(char16_t* title);
    int32_t SetStreamConfig(const StreamConfig& config);
    void GetStreamConfig(StreamConfig& config) const;
    // Filled blocks of the stream buffer from Connecting on, else 0.
    uint32_t GetStreamBufferFill();

    // Decoder plug-ins, loaded from the program's folder at Create, in load order.
    int32_t GetPluginCount() const { return static_cast<int32_t>(Plugins.Plugins.size()); }
    // The plug-in's descriptor; nullptr for an index outside 0..count-1.
    const void* GetPlugin(int32_t index) const;
    // Loads the plug-ins of another folder after those already loaded (tests, tools).
    void LoadPlugins(const std::u16string& folder);

    // Services for the format modules, all called on the decoder thread.
    WaveHeader* GetFreeBuffer() override;
    void ApplyPreamp(std::span<uint8_t> samples) override;
    void ApplyReplayGain(std::span<uint8_t> samples) override;
    void QueueBuffer(WaveHeader* header, uint32_t bytes) override;
    int32_t Finish(bool drain, bool error) override;
    int32_t DecodeMpeg(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                       uint32_t* produced) override;
    void RecreateMpegDecoder() override;
    void DiscardQueuedAudio() override;
    void PostStatus(PlayerStatus status, int64_t lParam) override;
    bool StartOutput() override {
        FramesQueued.store(0);
        return StartUp();
    }
    // An output that has not been given anything yet is starting, not dry.
    bool OutputRanDry() override { return Output.Queued() == 0 && FramesQueued.load() != 0; }
    void PauseForPrebuffer() override;
    void ReleasePrebuffer() override { EndPrebuffering(); }
    void AnnounceStreamTitle(const std::u16string& title) override;
    bool OpenPluginStream(std::span<const uint8_t> chunk) override;
    void PlayPluginStream() override;
    // Bits per sample of the PCM the open source delivers.
    uint32_t SourceBits() const;
    uint32_t SourceFrameBytes() const;
    // Applies a priority to the decoder thread at its next buffer (the window thread cannot set it).
    void RequestDecoderPriority(int32_t priority) { wantedPriority_.store(priority); }

    // What the finish step of a stream releases: the decoding state, the title, the stream plug-in.
    void ReleaseStreamDecoding();

    // Prebuffer again while playing, clear the effects' state, reset the output and drop the partial
    // buffer.
    void ResetAfterSeek() override;

    // Members the decoder thread works with, beside those of the decoding context.
    WaveOutput Output;
    EffectChain Effects;
    std::atomic<uint32_t> FramesQueued{0};
    std::atomic<int32_t> AtStart{1};
    std::atomic<int32_t> EqEnabled{0};
    std::atomic<int32_t> Preamp{31};
    std::atomic<int32_t> PreampGain{256};
    // Mutable: the const queries of the open source take it too.
    mutable CountedLock ControlLock;
    PluginHost Plugins;

    PlayerEngine(const PlayerEngine&) = delete;
    PlayerEngine& operator=(const PlayerEngine&) = delete;

private:
    explicit PlayerEngine(std::unique_ptr<AudioBackend> backend);
    ~PlayerEngine() override;

    uint32_t DecoderThreadMain();
    // Takes ControlLock from the decoder thread: Stop holds it while it waits for this thread, so the
    // attempts give way to a stop request (false).
    bool EnterControl();
    bool StartUp();
    // Lets go of the open source and of what every module holds of it, without stopping anything.
    void ReleaseSource();
    // The first module that takes the path opens it.
    bool OpenSource(const std::u16string& path);
    enum class Advance { None, Playing, Finished };
    // At the end of a track's data: the next track opened and playing on (Playing), none to play or
    // it cannot be opened (None: the track finishes as any does), or the output could not take its
    // format (Finished with the error).
    Advance AdvanceToNext();
    // Waits until the output has played out, as a track's end does; false when a stop or a seek came.
    bool PlayOut();
    // MSG_ENGINE_TRACK once the next track's first sample has been played.
    void AnnounceTrackHeard();
    void PostTrackHeard();
    void RunFileRoutine();
    // Playing after the start-up, or Paused when a pause came while starting.
    void AnnounceStarted();
    void ApplyWantedPriority();
    // Restarts the output when prebuffering is still on and the status is Playing.
    void EndPrebuffering();
    void PostLevels(int32_t left, int32_t right);
    // Effects, levels, the output and the prebuffer for one filled buffer.
    void WriteOut(WaveHeader* header, uint32_t bytes);
    // Writes the held silence out before the sound of header; the buffer that then holds that sound,
    // or nullptr when a stop or a seek came meanwhile.
    WaveHeader* PlayHeldSilence(WaveHeader* header, uint32_t bytes);
    void ReapDecoderThread();

    // The module that owns the open source; set by Open, cleared by Close.
    const FormatModule* module_ = nullptr;
    std::atomic<MessageQueue*> notifyWindow_{nullptr};
    std::atomic<PlayerStatus> status_{PlayerStatus::Stopped};
    std::mutex streamTitleLock_;
    std::u16string streamTitle_;
    EqualizerSettings equalizer_;
    Thread decoderThread_;
    std::atomic<int32_t> wantedPriority_{-1};
    // Orders the decoder's restart of the output at the end of prebuffering against Pause, which
    // changes the status and the device together. Taken after ControlLock, before the output's locks.
    std::mutex restartMutex_;
    // A pause asked for while the track was starting: the start-up leaves the output paused. Read and
    // written under restartMutex_.
    bool startPaused_ = false;
    // With SkipSilence: silence near a track's end not played yet, in sample frames, and a buffer to
    // keep the sound that follows it while it is played. Decoder thread only.
    struct HeldSilence {
        uint32_t Frames = 0;
        std::unique_ptr<uint8_t[]> Data;
    } heldSilence_;
    // The next track and, while its first sample is not heard yet, where it starts in the output
    // (frames since the output's last reset) and the position base of the track still heard.
    std::mutex nextLock_;
    std::deque<std::u16string> nextPaths_;
    std::atomic<bool> trackPending_{false};
    std::atomic<uint32_t> trackStart_{0};
    std::atomic<int64_t> previousBase_{0};
    // The ReplayGain mode, and the gain of the open track scaled by 65536 (unity for streams).
    std::atomic<ReplayGainMode> replayGainMode_{ReplayGainMode::Off};
    std::atomic<int32_t> trackGain_{kUnityFineGain};
    // The last start-up found no output: the stop it ends in says so.
    std::atomic<bool> outputFailed_{false};
};

} // namespace zeplo
