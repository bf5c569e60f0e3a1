/*
 * Controls an internet radio stream and serves its audio. Start copies the settings, puts a new
 * pool of blocks on the free list, launches Receive on its own thread and waits until that thread
 * reports a connection or ends. Blocks then circulate: Receive fills free ones and queues them,
 * Read copies them out and gives them back, and dataEvent_ and freeEvent_ tell each side that the
 * other has supplied something. Stop raises the flag, joins the thread and only then frees the
 * pool, because the thread works on pointers into it.
 */
#include "input/StreamReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "input/StreamConnect.h"
#include "input/StreamReaderBlock.h"

namespace zeplo {
namespace {

// Cuts to 259 characters so that the terminator still fits a 260-character output: a text of 300
// ends with its zero at index 259.
void CopyText(const std::u16string& text, char16_t* out) {
    if (out == nullptr) {
        return;
    }
    const size_t length = std::min<size_t>(text.size(), kStreamTextChars - 1);
    std::copy_n(text.data(), length, out);
    out[length] = 0;
}

bool Fits(const std::u16string& text) {
    return text.size() < static_cast<size_t>(kStreamTextChars);
}

} // namespace

std::u16string DefaultStreamUserAgent() {
    constexpr std::string_view kAgent = "Zeplo/" ZEPLO_VERSION;
    return {kAgent.begin(), kAgent.end()};
}

// Callers hold dataLock_. The link lives in the block itself, so a block can be in one list at a
// time.
void StreamReader::BlockList::Append(Block* block) {
    block->Next = nullptr;
    if (tail != nullptr) {
        tail->Next = block;
    } else {
        head = block;
    }
    tail = block;
    ++count;
}

StreamReader::Block* StreamReader::BlockList::TakeFirst() {
    Block* block = head;
    if (block != nullptr) {
        head = block->Next;
        // With the last block gone tail must go too, or the next Append would link onto a block
        // that has left and head would stay null.
        if (head == nullptr) {
            tail = nullptr;
        }
        block->Next = nullptr;
        --count;
    }
    return block;
}

// POSIX sockets need no library start-up: the network is ready as soon as the reader exists.
StreamReader::StreamReader() : networkReady_(true) {
    settings_.userAgent = DefaultStreamUserAgent();
}

StreamReader::~StreamReader() {
    Reset();
}

bool StreamReader::SetUrl(const std::u16string& url) {
    StreamUrl parsed;
    if (!networkReady_ || !Fits(url) || !ParseUserStreamUrl(url, parsed)) {
        return false;
    }
    std::lock_guard lock(settingsLock_);
    settings_.url = url;
    return true;
}

bool StreamReader::Start() {
    CountedLockGuard control(controlLock_);
    if (!networkReady_) {
        return false;
    }
    StopLocked();
    Settings settings;
    {
        std::lock_guard lock(settingsLock_);
        settings = settings_;
    }
    {
        CountedLockGuard data(dataLock_);
        const uint32_t count = totalBlocks_.load();
        pool_.reset(new (std::nothrow) Block[count]);
        if (!pool_) {
            return false;
        }
        poolBlocks_ = count;
        for (uint32_t i = 0; i < count; ++i) {
            free_.Append(&pool_[i]);
        }
        freeEvent_.Set();
        dataEvent_.Reset();
    }
    isIcy_ = false;
    stopFlag_ = false;
    endOfStream_ = false;
    byteRate_ = 0;
    SetFailureText({});
    // Both events are cleared before the thread exists; clearing them afterwards could wipe out a
    // quick thread's signal and leave WaitAny waiting for good.
    connectedEvent_.Reset();
    threadEnded_.Reset();
    if (!thread_.Start([this, settings] { return Receive(settings); })) {
        FreeBlocks();
        return false;
    }
    std::array<Event*, 2> events{&connectedEvent_, &threadEnded_};
    if (Event::WaitAny(events) == 0) {
        return true;
    }
    // threadEnded_ is set just before Receive returns, so the join makes sure the thread has left
    // before its blocks go.
    thread_.Join(kWaitInfinite);
    FreeBlocks();
    return false;
}

void StreamReader::SetStopFlag() {
    stopFlag_ = true;
    // Receive may be waiting for a free block and Read for a filled one; both wake and look again.
    freeEvent_.Set();
    dataEvent_.Set();
}

void StreamReader::Stop() {
    // Raised before taking the lock, so that a Start in progress on another thread gives way.
    SetStopFlag();
    CountedLockGuard control(controlLock_);
    StopLocked();
}

void StreamReader::StopLocked() {
    if (thread_.Started()) {
        SetStopFlag();
        thread_.Join(kWaitInfinite);
    }
    // Only after the join: the thread may hold a block that is in neither list but still lies in
    // the pool.
    FreeBlocks();
    isIcy_ = false;
    stopFlag_ = false;
    endOfStream_ = false;
    std::lock_guard lock(infoLock_);
    // GetTitle finds no block from here on, while the station texts and lastTitle_ survive until
    // Reset.
    metaLen_ = 0;
}

void StreamReader::FreeBlocks() {
    CountedLockGuard data(dataLock_);
    filled_ = BlockList{};
    free_ = BlockList{};
    pool_.reset();
    poolBlocks_ = 0;
    // Wakes a reader still waiting: it finds no blocks and returns.
    freeEvent_.Set();
    dataEvent_.Set();
}

void StreamReader::Reset() {
    Stop();
    {
        std::lock_guard lock(settingsLock_);
        settings_.url.clear();
    }
    std::lock_guard lock(infoLock_);
    stationName_.clear();
    stationGenre_.clear();
    stationUrl_.clear();
    lastTitle_.clear();
    metaLen_ = 0;
}

bool StreamReader::Read(void* buffer, uint32_t count, uint32_t* got) {
    auto* out = static_cast<uint8_t*>(buffer);
    *got = 0;
    while (*got < count) {
        // CloseSocket signals no event, so the 100 ms steps are what lets a waiting reader notice
        // the closed connection.
        while (!dataEvent_.Wait(100)) {
            // The receiving thread hands its last block over before it closes the socket: once it is
            // closed, what is still in the list is read before the end is reported.
            if (!socketOpen_.load()) {
                break;
            }
        }
        CountedLockGuard data(dataLock_);
        Block* block = filled_.head;
        if (block == nullptr) {
            return false;
        }
        // If 48 bytes are left in the block and 100 are wanted, this round copies 48 and recycles
        // the block; the next takes 52 from the following one.
        const uint32_t take = std::min(block->Length - block->ReadPos, count - *got);
        std::memcpy(out + *got, block->Data + block->ReadPos, take);
        block->ReadPos += take;
        *got += take;
        if (block->ReadPos == block->Length) {
            free_.Append(filled_.TakeFirst());
            freeEvent_.Set();
        }
        // Done under the lock HandOver also holds while it appends and signals, so the reset
        // cannot swallow the signal for a new block.
        if (filled_.count == 0) {
            dataEvent_.Reset();
        }
    }
    return true;
}

std::string StreamReader::FailureText() const {
    std::lock_guard lock(infoLock_);
    return failureText_;
}

void StreamReader::SetFailureText(std::string text) {
    std::lock_guard lock(infoLock_);
    failureText_ = std::move(text);
}

uint32_t StreamReader::FilledCount() {
    CountedLockGuard data(dataLock_);
    return filled_.count;
}

void StreamReader::GetBufferStatus(uint32_t* total, uint32_t* filled) {
    // Whole blocks are counted, partly drained or partly filled ones too: 3 queued blocks report
    // 6144 bytes.
    CountedLockGuard data(dataLock_);
    const bool open = socketOpen_.load();
    *total = open ? poolBlocks_ * kStreamBlockBytes : 0;
    *filled = open ? filled_.count * kStreamBlockBytes : 0;
}

bool StreamReader::GetInfo(char16_t* name, char16_t* genre, char16_t* url) {
    std::lock_guard lock(infoLock_);
    CopyText(stationName_, name);
    CopyText(stationGenre_, genre);
    CopyText(stationUrl_, url);
    return !stationName_.empty() || !stationGenre_.empty() || !stationUrl_.empty();
}

bool StreamReader::GetTitle(char16_t* out) {
    std::lock_guard lock(infoLock_);
    return ParseStreamTitle(metaBuf_, metaLen_, out, kStreamTextChars);
}

void StreamReader::SetNameIfEmpty(const std::u16string& text) {
    std::lock_guard lock(infoLock_);
    if (stationName_.empty()) {
        stationName_ = text.substr(0, kStreamTextChars - 1);
    }
}

bool StreamReader::SetBufferBlocks(uint32_t count) {
    CountedLockGuard data(dataLock_);
    if (pool_ || count < 2) {
        return false;
    }
    totalBlocks_ = count;
    // With 32 blocks of prebuffer, a new total of 16 lowers it to 16; a later, larger total does
    // not raise it again.
    if (prebufferBlocks_.load() > count) {
        prebufferBlocks_ = count;
    }
    return true;
}

bool StreamReader::SetPrebufferBlocks(uint32_t count) {
    if (count < 2 || count > totalBlocks_.load()) {
        return false;
    }
    prebufferBlocks_ = count;
    return true;
}

bool StreamReader::SetProxy(bool useProxy, const std::u16string& proxy) {
    if (!Fits(proxy)) {
        return false;
    }
    std::lock_guard lock(settingsLock_);
    settings_.useProxy = useProxy;
    settings_.proxy = proxy;
    return true;
}

void StreamReader::GetProxy(bool* useProxy, std::u16string* proxy) const {
    std::lock_guard lock(settingsLock_);
    *useProxy = settings_.useProxy;
    *proxy = settings_.proxy;
}

bool StreamReader::SetUserAgent(const std::u16string& userAgent) {
    if (!Fits(userAgent)) {
        return false;
    }
    std::lock_guard lock(settingsLock_);
    settings_.userAgent = userAgent;
    return true;
}

std::u16string StreamReader::GetUserAgent() const {
    std::lock_guard lock(settingsLock_);
    return settings_.userAgent;
}

} // namespace zeplo
