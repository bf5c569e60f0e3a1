/*
 * Gives access to the registry stores through key handles and a few one-call helpers. A
 * RegistryKey holds only a hive, a normalised path and an open flag; its reads and writes go to
 * the store StoreOf returns for that hive. Create or Open must succeed first, otherwise the other
 * calls return NotFound. Closing a key hands unsaved changes to the delayed writer, while Flush
 * writes at once. Live values bypass key handles and go straight to the store.
 */
#include "platform/registry/Registry.h"

#include <utility>
#include <vector>

#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryWriter.h"

namespace zeplo {
namespace {

// An empty name passes; only line breaks are refused.
bool ValidValueName(std::u16string_view name) {
    for (char16_t c : name) {
        if (c == u'\n' || c == u'\r') {
            return false;
        }
    }
    return true;
}

} // namespace

RegistryKey::~RegistryKey() {
    Close();
}

// Clearing the source's open flag makes its later Close do nothing, so only the new key schedules
// the write.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : hive_(other.hive_), path_(std::move(other.path_)), open_(std::exchange(other.open_, false)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        // The old key must be closed while hive_ still names its store; after the assignment
        // FlushLater would reach the wrong one.
        Close();
        hive_ = other.hive_;
        path_ = std::move(other.path_);
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

RegistryResult RegistryKey::Create(RegistryHive hive, std::u16string_view path, bool* created) {
    // The handle lets go of its old key before the new path is checked, so a failed call leaves it
    // closed. Open does the same.
    Close();
    std::u16string normalised;
    if (!NormaliseKeyPath(path, &normalised)) {
        return RegistryResult::InvalidName;
    }
    const RegistryResult result = StoreOf(hive).CreateKey(normalised, created);
    if (result == RegistryResult::Success) {
        hive_ = hive;
        path_ = std::move(normalised);
        open_ = true;
    }
    return result;
}

RegistryResult RegistryKey::Open(RegistryHive hive, std::u16string_view path) {
    Close();
    std::u16string normalised;
    if (!NormaliseKeyPath(path, &normalised)) {
        return RegistryResult::InvalidName;
    }
    const RegistryResult result = StoreOf(hive).OpenKey(normalised);
    if (result == RegistryResult::Success) {
        hive_ = hive;
        // The path is normalised once here, so later calls can pass path_ to the store as it is.
        path_ = std::move(normalised);
        open_ = true;
    }
    return result;
}

RegistryResult RegistryKey::QueryValue(std::u16string_view name, RegistryType* type, void* data,
                                       uint32_t* size) const {
    if (!open_) {
        return RegistryResult::NotFound;
    }
    return StoreOf(hive_).Query(path_, name, type, data, size);
}

RegistryResult RegistryKey::QueryString(std::u16string_view name, std::u16string* text) const {
    if (!open_) {
        return RegistryResult::NotFound;
    }
    return StoreOf(hive_).QueryString(path_, name, text);
}

RegistryResult RegistryKey::SetValue(std::u16string_view name, RegistryType type, const void* data,
                                     uint32_t size) {
    if (!open_) {
        return RegistryResult::NotFound;
    }
    if (!ValidValueName(name)) {
        return RegistryResult::InvalidName;
    }
    return StoreOf(hive_).Set(path_, name, type, data, size);
}

// Each character is stored low byte first, whatever the machine's byte order. "Hi" becomes 48 00
// 69 00 00 00 in hex, six bytes with the terminator.
RegistryResult RegistryKey::SetString(std::u16string_view name, std::u16string_view text) {
    std::u16string data(text);
    data += u'\0';
    std::basic_string<uint8_t> bytes;
    for (char16_t c : data) {
        bytes += static_cast<uint8_t>(c & 0xFF);
        bytes += static_cast<uint8_t>(c >> 8);
    }
    return SetValue(name, RegistryType::Sz, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

RegistryResult RegistryKey::SetDword(std::u16string_view name, uint32_t value, uint32_t size) {
    // A size outside 1 to 4 is reported as InvalidName too, although the name is not at fault.
    // With size 2 the value 0x1234 is stored as 34 12.
    if (size < 1 || size > 4) {
        return RegistryResult::InvalidName;
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SetValue(name, RegistryType::Dword, bytes, size);
}

RegistryResult RegistryKey::Flush() {
    if (!open_) {
        return RegistryResult::NotFound;
    }
    return StoreOf(hive_).Flush();
}

// Closing twice is harmless: the second call finds the flag cleared and schedules nothing. The
// destructor, Create, Open and move assignment rely on this.
void RegistryKey::Close() {
    if (open_) {
        StoreOf(hive_).FlushLater();
        open_ = false;
        path_.clear();
    }
}

bool RegistryGetString(RegistryHive hive, std::u16string_view key, std::u16string_view name, char16_t* buffer,
                       uint32_t capacity) {
    RegistryKey opened;
    std::u16string text;
    // The length must stay below capacity to leave room for the terminator: eight characters need
    // a capacity of 9. On failure the buffer is left untouched.
    if (capacity == 0 || opened.Open(hive, key) != RegistryResult::Success ||
        opened.QueryString(name, &text) != RegistryResult::Success || text.size() >= capacity) {
        return false;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return true;
}

bool RegistryGetDword(RegistryHive hive, std::u16string_view key, std::u16string_view name, uint32_t* value) {
    RegistryKey opened;
    RegistryType type = RegistryType::None;
    uint8_t bytes[4] = {};
    // Four bytes is the limit: a longer value makes the query return MoreData, and the call fails.
    uint32_t size = sizeof bytes;
    if (opened.Open(hive, key) != RegistryResult::Success ||
        opened.QueryValue(name, &type, bytes, &size) != RegistryResult::Success ||
        type != RegistryType::Dword || size < 1) {
        return false;
    }
    *value = 0;
    // Bytes beyond the stored size count as zero, so the two bytes 2C 01 give 0x2C + 0x100 = 300.
    // The result is written only after all checks, so a failed call keeps the caller's value.
    for (uint32_t i = 0; i < size; ++i) {
        *value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return true;
}

namespace {

// The shared end of both live setters. It applies the same path and name checks as keys do, but
// needs no open key and schedules no write.
bool SetLive(RegistryHive hive, std::u16string_view key, std::u16string_view name, RegistryType type,
             const void* data, uint32_t size) {
    std::u16string normalised;
    if (!NormaliseKeyPath(key, &normalised) || !ValidValueName(name)) {
        return false;
    }
    StoreOf(hive).SetLive(normalised, name, type, data, size);
    return true;
}

} // namespace

bool RegistrySetLiveDword(RegistryHive hive, std::u16string_view key, std::u16string_view name,
                          uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SetLive(hive, key, name, RegistryType::Dword, bytes, sizeof bytes);
}

bool RegistrySetLiveString(RegistryHive hive, std::u16string_view key, std::u16string_view name,
                           std::u16string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    // The two zero bytes are the UTF-16 terminator, counted in the stored size just as in
    // SetString.
    bytes.insert(bytes.end(), {0, 0});
    return SetLive(hive, key, name, RegistryType::Sz, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void RegistryRemoveLiveValue(RegistryHive hive, std::u16string_view key, std::u16string_view name) {
    std::u16string normalised;
    // An invalid path is ignored silently, since SetLive refuses such paths and nothing can be
    // stored under one.
    if (NormaliseKeyPath(key, &normalised)) {
        StoreOf(hive).RemoveLive(normalised, name);
    }
}

void RegistryFlushPending() {
    RegistryWriter::Instance().FlushNow();
}

void SetRegistryWriteDelays(uint32_t quietMs, uint32_t longestMs) {
    RegistryWriter::Instance().SetDelays(std::chrono::milliseconds(quietMs),
                                         std::chrono::milliseconds(longestMs));
}

} // namespace zeplo
