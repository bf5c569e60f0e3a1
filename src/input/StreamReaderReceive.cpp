/*
 * Produces the stream's blocks: this is the receiving thread's whole run, from connecting to
 * closing the socket. Receive connects, lets TakeResponse store the headers and the first audio,
 * signals Start, then fills block after block, dropping metadata in place, and queues them for
 * Read. RemoveMetadata also notices a changed title and posts it to the window. Both ways out
 * close the socket before threadEnded_ is set, and queued audio stays readable after that.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "core/EngineTypes.h"
#include "input/StreamConnect.h"
#include "input/StreamReader.h"
#include "input/StreamReaderBlock.h"
#include "input/StreamReaderResponse.h"
#include "input/StreamText.h"
#include "platform/thread/Tick.h"
#include "platform/window/MessageQueue.h"

namespace zeplo {
namespace {

constexpr uint32_t kSilenceLimitMs = StreamConnector::kSilenceLimitMs;

// MSG_STREAM_TITLE carries a pointer that must outlive the reader and stay readable while the next
// titles arrive, so titles rotate through process-wide slots instead of overwriting one buffer.
constexpr size_t kTitleSlots = 16;
char16_t TitleSlots[kTitleSlots][kStreamTextChars];
std::atomic<size_t> NextTitleSlot{0};

std::u16string Wide(const std::string& bytes) {
    char16_t text[kStreamTextChars];
    StationTextToWide(bytes, text, kStreamTextChars);
    return text;
}

} // namespace

void PostStreamTitle(MessageQueue* window, const char16_t* title) {
    if (window == nullptr) {
        return;
    }
    // Each call claims its own slot, also when two threads post at once. The 17th title reuses the
    // first slot, so a receiver must have read a title before 16 more are posted.
    char16_t* slot = TitleSlots[NextTitleSlot.fetch_add(1) % kTitleSlots];
    size_t length = 0;
    while (length < kStreamTextChars - 1 && title[length] != 0) {
        ++length;
    }
    std::copy_n(title, length, slot);
    slot[length] = 0;
    window->Post(MSG_STREAM_TITLE, reinterpret_cast<uint64_t>(slot), 0);
}

uint32_t StreamReader::Receive(const Settings& settings) {
    StreamUrl url;
    StreamConnection connection;
    StreamConnector connector(socket_, stopFlag_, {settings.useProxy, settings.proxy, settings.userAgent});
    if (!ParseUserStreamUrl(settings.url, url) || !connector.Connect(url, connection)) {
        SetFailureText(connector.FailureText().empty() ? "not a stream URL" : connector.FailureText());
        CloseSocket();
        threadEnded_.Set();
        return 1;
    }
    // Set before connectedEvent_, since Read takes an empty list with a closed socket for the end
    // of the stream.
    socketOpen_ = true;
    TakeResponse(connection.Response, connection.Audio);

    Block* current = nullptr;
    {
        CountedLockGuard data(dataLock_);
        // TakeResponse wrote into free_.head without unlinking it; this is the same block, as only
        // this thread takes from free_ and Read appends at its tail.
        current = free_.TakeFirst(); // it holds the audio that came with the headers
        if (free_.count == 0) {
            freeEvent_.Reset();
        }
    }
    connectedEvent_.Set();

    const std::string source = connection.Url.Authority();
    while (!endOfStream_.load()) {
        if (current == nullptr) {
            // With the pool used up the thread stops receiving until Read returns a block or a
            // stop sets the event.
            freeEvent_.Wait();
            if (stopFlag_.load()) {
                break;
            }
            CountedLockGuard data(dataLock_);
            current = free_.TakeFirst();
            if (free_.count == 0) {
                freeEvent_.Reset();
            }
            if (current == nullptr) {
                continue;
            }
            current->Length = 0;
            current->ReadPos = 0;
        }
        bool broken = false;
        while (current->Length < kStreamBlockBytes) {
            if (!WaitReadableUnlessStopped(socket_, stopFlag_, kSilenceLimitMs)) {
                if (!stopFlag_.load()) {
                    SetFailureText(source + " sent nothing for 5 s");
                }
                broken = true;
                break;
            }
            const int64_t got =
                socket_.Receive(current->Data + current->Length, kStreamBlockBytes - current->Length);
            if (got == -2) {
                continue;
            }
            if (got < 0) {
                SetFailureText("the connection to " + source + " broke off");
                broken = true;
                break;
            }
            if (got == 0) {
                endOfStream_ = true;
                break;
            }
            const auto run = static_cast<size_t>(got);
            // Length grows by audio only: if 33 of 2048 bytes were metadata, it reaches 2015 and
            // the loop fetches up to 33 more.
            current->Length +=
                static_cast<uint32_t>(run - RemoveMetadata(current->Data + current->Length, run));
        }
        // A stop drops the partly filled block; pool_ still owns it and FreeBlocks releases it.
        if (stopFlag_.load()) {
            break;
        }
        // After a silence or an error the audio received so far is still handed over, then the end.
        HandOver(current);
        if (broken) {
            break;
        }
    }
    CloseSocket();
    threadEnded_.Set();
    return 0;
}

void StreamReader::HandOver(Block*& block) {
    if (block == nullptr || block->Length == 0) {
        return;
    }
    CountedLockGuard data(dataLock_);
    filled_.Append(block);
    // The block belongs to Read now; the null makes Receive fetch another.
    block = nullptr;
    dataEvent_.Set();
}

void StreamReader::CloseSocket() {
    socket_.Close();
    socketOpen_ = false;
}

void StreamReader::TakeResponse(const StreamResponse& response, std::string& audio) {
    // A rate of 128 gives 128 * 1000 / 8 = 16000 bytes per second; 64-bit arithmetic and the cap
    // keep a huge header value from wrapping.
    byteRate_ = static_cast<uint32_t>(std::min<int64_t>(int64_t{response.BitRate} * 1000 / 8, UINT32_MAX));
    {
        std::lock_guard lock(infoLock_);
        if (!response.Name.empty()) {
            stationName_ = Wide(response.Name);
        }
        if (!response.Genre.empty()) {
            stationGenre_ = Wide(response.Genre);
        }
        if (!response.Url.empty()) {
            stationUrl_ = Wide(response.Url);
        }
    }
    if (response.IsIcy) {
        isIcy_ = true;
    }
    metaInt_ = response.MetaInt;
    // Before the first RemoveMetadata, because audio that came with the headers already counts
    // towards the first interval.
    filter_.Reset(response.MetaInt);
    // The headers are read in pieces of one block at most, so what came behind them fits the first.
    const size_t length = std::min<size_t>(audio.size(), kStreamBlockBytes);
    // RemoveMetadata takes infoLock_ while this lock is held, so code that holds infoLock_ must
    // not ask for dataLock_.
    CountedLockGuard data(dataLock_);
    Block* first = free_.head;
    std::memcpy(first->Data, audio.data(), length);
    first->Length = static_cast<uint32_t>(length - RemoveMetadata(first->Data, length));
    first->ReadPos = 0;
}

size_t StreamReader::RemoveMetadata(uint8_t* run, size_t length) {
    const size_t removed = filter_.Remove(run, length);
    if (!filter_.BlockCompleted()) {
        return removed;
    }
    char16_t title[kStreamTextChars];
    bool announce = false;
    {
        std::lock_guard lock(infoLock_);
        std::memcpy(metaBuf_, filter_.Block(), filter_.BlockLength());
        metaLen_ = filter_.BlockLength();
        // Compared with lastTitle_, so a title repeated in block after block is posted once; the
        // posting waits until infoLock_ is released.
        if (ParseStreamTitle(metaBuf_, metaLen_, title, kStreamTextChars) && lastTitle_ != title) {
            lastTitle_ = title;
            announce = true;
        }
    }
    if (announce) {
        PostStreamTitle(notifyWindow_.load(), title);
    }
    return removed;
}

} // namespace zeplo
