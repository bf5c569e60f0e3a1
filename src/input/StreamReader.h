#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "input/ByteSource.h"
#include "input/StreamReaderMetadata.h"
#include "platform/net/TcpSocket.h"
#include "platform/thread/CountedLock.h"
#include "platform/thread/Event.h"
#include "platform/thread/Thread.h"

namespace zeplo {

class MessageQueue;
struct StreamResponse;

// Wide texts of the reader (URL, proxy, user agent, station texts, title) hold at most this many
// characters, terminator included. A URL, proxy or user agent that does not fit is refused whole.
inline constexpr int32_t kStreamTextChars = 260;
inline constexpr uint32_t kStreamBlockBytes = 2048;

// "Zeplo/<version>": how the reader names itself to stations unless told otherwise.
std::u16string DefaultStreamUserAgent();

// Posts MSG_STREAM_TITLE with a copy of title (kStreamTextChars at most) that stays readable while the
// next titles arrive and after the sender is gone.
void PostStreamTitle(MessageQueue* window, const char16_t* title);

// Receives an internet radio stream over HTTP/1.0 (in the clear or over TLS) with ICY metadata on a
// thread of its own, into a pool of fixed 2048-byte blocks that Read hands out in order. The
// connection follows redirects and play lists as StreamConnector does. The receiving thread fills
// blocks from FreeBlocks and appends them to FilledBlocks; Read drains them back. DataLock guards both
// lists; ControlLock keeps Start and Stop apart. Every socket wait is a 200 ms step, so a stop is seen
// within 200 ms; a stream that is silent for 5 s is closed.
class StreamReader final : public ByteSource {
public:
    StreamReader();
    ~StreamReader() override;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Where MSG_STREAM_TITLE goes (null: nowhere). Shared with the engine.
    void SetNotifyWindow(MessageQueue* window) { notifyWindow_.store(window); }

    // Accepts a URL that begins exactly with "http://" or "https://" (case matters), names a host and
    // fits.
    bool SetUrl(const std::u16string& url);
    // Connects and waits for the response headers; true once audio may flow.
    bool Start();
    // Ends the receiving thread, whatever it is doing, and frees the blocks. Any thread may call it,
    // also while another one is inside Start: that Start then fails within 200 ms.
    void Stop();
    // Stop, and forget the URL, the station texts and the last metadata block.
    void Reset();
    // Asks the receiving thread to end without waiting for it (the engine's stop request).
    void SetStopFlag();

    // Copies count bytes of audio, waiting for blocks as they arrive. False (with got telling how many
    // bytes did arrive) once the blocks are used up and the connection has closed, or after Stop.
    bool Read(void* buffer, uint32_t count, uint32_t* got) override;
    // A stream cannot move and has no size.
    uint64_t Seek(int64_t /*distance*/, SeekOrigin /*origin*/) override { return NoPosition; }
    uint64_t GetSize() const override { return 0; }
    CountedLock& SequenceLock() override { return sequenceLock_; }
    uint32_t FilledCount();
    // Pool capacity and filled bytes; both 0 while the connection is closed.
    void GetBufferStatus(uint32_t* total, uint32_t* filled);

    // Station name, genre and URL from the response headers; each output (kStreamTextChars, may be null)
    // is cleared and then filled when known. True when any of the three is known.
    bool GetInfo(char16_t* name, char16_t* genre, char16_t* url);
    // The title of the last complete metadata block into out (kStreamTextChars).
    bool GetTitle(char16_t* out);
    void SetNameIfEmpty(const std::u16string& text);

    // Refused while a stream holds the pool, or below 2; lowers PrebufferBlocks to fit.
    bool SetBufferBlocks(uint32_t count);
    // Refused outside 2..TotalBlocks.
    bool SetPrebufferBlocks(uint32_t count);
    uint32_t TotalBlocks() const { return totalBlocks_.load(); }
    uint32_t PrebufferBlocks() const { return prebufferBlocks_.load(); }
    bool SetProxy(bool useProxy, const std::u16string& proxy);
    void GetProxy(bool* useProxy, std::u16string* proxy) const;
    bool SetUserAgent(const std::u16string& userAgent);
    std::u16string GetUserAgent() const;

    bool NetworkReady() const { return networkReady_; }
    // Set when the server closed the connection in order.
    bool EndOfStream() const { return endOfStream_.load(); }
    // Why the last Start failed or the stream broke off, in words for the user; empty otherwise.
    std::string FailureText() const;
    void SetFailureText(std::string text);
    // The stream's rate in bytes per second as its headers gave it (icy-br); 0 when they did not.
    uint32_t ByteRate() const { return byteRate_.load(); }
    // Set when the response carried any icy- or ice- header.
    bool IsIcy() const { return isIcy_.load(); }
    // The connection is open: more blocks may still arrive.
    bool Connected() const { return socketOpen_.load(); }
    int32_t MetaInt() const { return metaInt_.load(); }

private:
    struct Block;
    struct BlockList {
        Block* head = nullptr;
        Block* tail = nullptr;
        uint32_t count = 0;
        void Append(Block* block);
        Block* TakeFirst();
    };
    struct Settings {
        std::u16string url;
        bool useProxy = false;
        std::u16string proxy;
        std::u16string userAgent;
    };

    void StopLocked();
    void FreeBlocks();
    uint32_t Receive(const Settings& settings);
    void TakeResponse(const StreamResponse& response, std::string& audio);
    size_t RemoveMetadata(uint8_t* run, size_t length);
    void HandOver(Block*& block);
    void CloseSocket();

    const bool networkReady_;
    std::atomic<MessageQueue*> notifyWindow_{nullptr};
    CountedLock dataLock_;
    CountedLock controlLock_;
    CountedLock sequenceLock_;
    Thread thread_;
    Event threadEnded_{true};
    TcpSocket socket_; // the receiving thread's alone
    std::atomic<bool> socketOpen_{false};
    IcyMetadataFilter filter_; // the receiving thread's alone
    std::atomic<int32_t> metaInt_{0};

    mutable std::mutex settingsLock_;
    Settings settings_;

    mutable std::mutex infoLock_; // station texts and the kept metadata block
    std::u16string stationName_;
    std::u16string stationGenre_;
    std::u16string stationUrl_;
    uint8_t metaBuf_[kMetaBufBytes] = {};
    size_t metaLen_ = 0;
    std::u16string lastTitle_;
    std::string failureText_;

    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> endOfStream_{false};
    std::atomic<bool> isIcy_{false};
    std::atomic<uint32_t> byteRate_{0};
    std::atomic<uint32_t> totalBlocks_{64};
    std::atomic<uint32_t> prebufferBlocks_{32};

    std::unique_ptr<Block[]> pool_; // under dataLock_
    uint32_t poolBlocks_ = 0;
    BlockList filled_;
    BlockList free_;
    Event connectedEvent_{true};
    Event dataEvent_{true};
    Event freeEvent_{true};
};

} // namespace zeplo
