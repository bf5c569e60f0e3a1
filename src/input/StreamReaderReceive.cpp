#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "core/EngineTypes.h"
#include "input/StreamReader.h"
#include "input/StreamReaderBlock.h"
#include "input/StreamReaderRequest.h"
#include "input/StreamReaderResponse.h"
#include "input/StreamText.h"
#include "platform/thread/Tick.h"
#include "platform/window/MessageQueue.h"

namespace zeplo {
namespace {

constexpr uint32_t kWaitStepMs = 200;
constexpr uint32_t kConnectLimitMs = 15000;
constexpr uint32_t kSilenceLimitMs = 5000;
// A server that trickles its headers a byte at a time would otherwise hold Start for half an hour.
constexpr uint32_t kHeadersLimitMs = 10000;
// Each redirect is a whole new connection; a server that redirects to itself must not spin forever.
constexpr int kRedirectLimit = 20;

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
    std::u16string url = settings.url;
    bool connected = false;
    for (int redirects = 0; redirects <= kRedirectLimit && !stopFlag_.load(); ++redirects) {
        std::u16string redirect;
        connected = ConnectAndRequest(url, settings, redirect);
        if (connected || redirect.empty()) {
            break;
        }
        url = redirect;
    }
    if (!connected) {
        CloseSocket();
        threadEnded_.Set();
        return 1;
    }

    Block* current = nullptr;
    {
        CountedLockGuard data(dataLock_);
        current = free_.TakeFirst(); // it holds the audio that came with the headers
        if (free_.count == 0) {
            freeEvent_.Reset();
        }
    }
    connectedEvent_.Set();

    while (!endOfStream_.load()) {
        if (current == nullptr) {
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
            if (!WaitForData(kSilenceLimitMs)) {
                broken = true;
                break;
            }
            const int64_t got =
                socket_.Receive(current->Data + current->Length, kStreamBlockBytes - current->Length);
            if (got == -2) {
                continue;
            }
            if (got < 0) {
                broken = true;
                break;
            }
            if (got == 0) {
                endOfStream_ = true;
                break;
            }
            const auto run = static_cast<size_t>(got);
            current->Length +=
                static_cast<uint32_t>(run - RemoveMetadata(current->Data + current->Length, run));
        }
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

bool StreamReader::WaitForData(uint32_t limitMs) {
    const uint32_t start = TickCount();
    while (!stopFlag_.load()) {
        const SocketWait wait = socket_.WaitReadable(kWaitStepMs);
        if (wait == SocketWait::Ready) {
            return true;
        }
        if (wait == SocketWait::Failed || TickCount() - start >= limitMs) {
            return false;
        }
    }
    return false;
}

void StreamReader::HandOver(Block*& block) {
    if (block == nullptr || block->Length == 0) {
        return;
    }
    CountedLockGuard data(dataLock_);
    filled_.Append(block);
    block = nullptr;
    dataEvent_.Set();
}

void StreamReader::CloseSocket() {
    socket_.Close();
    socketOpen_ = false;
}

bool StreamReader::ConnectAndRequest(const std::u16string& url, const Settings& settings,
                                     std::u16string& redirect) {
    redirect.clear();
    StreamRequest request;
    if (!BuildStreamRequest(url, settings.useProxy, settings.proxy, settings.userAgent, request) ||
        !socket_.StartConnect(request.Host, request.Port)) {
        return false;
    }
    socketOpen_ = true;
    const uint32_t start = TickCount();
    for (;;) {
        if (stopFlag_.load() || TickCount() - start > kConnectLimitMs) {
            CloseSocket();
            return false;
        }
        const SocketWait wait = socket_.WaitConnected(kWaitStepMs);
        if (wait == SocketWait::Ready) {
            break;
        }
        if (wait == SocketWait::Failed) {
            CloseSocket();
            return false;
        }
    }
    if (!socket_.SendAll(request.Text.data(), request.Text.size(), kSilenceLimitMs)) {
        CloseSocket();
        return false;
    }

    std::array<uint8_t, kStreamHeaderLimit + 1> received{};
    size_t have = 0;
    StreamResponse response;
    const uint32_t asked = TickCount();
    for (;;) {
        const uint32_t spent = TickCount() - asked;
        if (spent >= kHeadersLimitMs || !WaitForData(std::min(kSilenceLimitMs, kHeadersLimitMs - spent))) {
            CloseSocket();
            return false;
        }
        const int64_t got = socket_.Receive(received.data() + have, kStreamHeaderLimit - have);
        if (got == -2) {
            continue;
        }
        if (got <= 0) {
            CloseSocket();
            return false;
        }
        have += static_cast<size_t>(got);
        const ResponseParse parse = ParseStreamResponse(
            std::string_view(reinterpret_cast<const char*>(received.data()), have), response);
        if (parse == ResponseParse::Failed) {
            CloseSocket();
            return false;
        }
        if (parse == ResponseParse::Complete) {
            break;
        }
    }
    if (response.Status == 302) {
        CloseSocket();
        if (!response.Location.empty()) {
            redirect = Wide(response.Location);
        }
        return false;
    }
    TakeResponse(response, received.data() + response.HeaderBytes, have - response.HeaderBytes);
    return true;
}

void StreamReader::TakeResponse(const StreamResponse& response, uint8_t* audio, size_t length) {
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
    filter_.Reset(response.MetaInt);
    CountedLockGuard data(dataLock_);
    Block* first = free_.head;
    std::memcpy(first->Data, audio, length);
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
