#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zeplo {

// The two stores the program uses. Each is a text file a person can edit: HKEY_CURRENT_USER in
// $XDG_CONFIG_HOME/zeplo/user.reg, HKEY_LOCAL_MACHINE in $XDG_CONFIG_HOME/zeplo/machine.reg.
enum class RegistryHive : int32_t { CurrentUser = 0, LocalMachine = 1 };

// Value types with their system numbers.
enum class RegistryType : uint32_t { None = 0, Sz = 1, Binary = 3, Dword = 4 };

enum class RegistryResult : int32_t {
    Success = 0,
    NotFound,    // no such key or value
    MoreData,    // the caller's buffer is too small; the size says what is needed
    InvalidName, // an empty path part or a line break in a name
    Unavailable, // the store's file exists but cannot be read: it is left alone and nothing is written
    WriteFailed, // the file could not be replaced
};

// One open key. Key paths use "\" between their parts, value names are kept as given; both compare
// without regard to case. Values are kept with their exact type and data length.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey();
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens the key, creating it (and the keys above it) when missing; created tells which happened.
    RegistryResult Create(RegistryHive hive, std::u16string_view path, bool* created = nullptr);
    // Opens an existing key.
    RegistryResult Open(RegistryHive hive, std::u16string_view path);
    bool IsOpen() const { return open_; }

    // Copies the value's type and data. size holds the buffer's capacity in bytes on entry and the data
    // length on return. With data null only the type and length are returned. A buffer too small gives
    // MoreData and copies nothing.
    RegistryResult QueryValue(std::u16string_view name, RegistryType* type, void* data, uint32_t* size) const;
    // A REG_SZ value of any length, up to its first terminator.
    RegistryResult QueryString(std::u16string_view name, std::u16string* text) const;

    RegistryResult SetValue(std::u16string_view name, RegistryType type, const void* data, uint32_t size);
    // A REG_SZ with its terminator: (characters + 1) * 2 bytes.
    RegistryResult SetString(std::u16string_view name, std::u16string_view text);
    // A REG_DWORD whose data is the low size bytes (1 to 4) of value, little-endian.
    RegistryResult SetDword(std::u16string_view name, uint32_t value, uint32_t size = 4);

    // Writes the store to its file now if it changed: atomically and durably. The file is read again
    // first, so edits a person made meanwhile are kept, except for the values this run changed.
    RegistryResult Flush();
    // Closes the key. A change not yet flushed is written a moment later by the registry's own writer
    // thread (see RegistryFlushPending), so closing never waits for the disk.
    void Close();

private:
    RegistryHive hive_ = RegistryHive::CurrentUser;
    std::u16string path_;
    bool open_ = false;
};

// Reads a REG_SZ value of an existing key into buffer (capacity characters including the terminator).
// False when the key or value is missing, is not a string, or does not fit.
bool RegistryGetString(RegistryHive hive, std::u16string_view key, std::u16string_view name, char16_t* buffer,
                       uint32_t capacity);
// Reads a REG_DWORD value of 1 to 4 bytes.
bool RegistryGetDword(RegistryHive hive, std::u16string_view key, std::u16string_view name, uint32_t* value);

// Live device state (the phone's status, say) laid over a store: read through keys like any value,
// hiding a value of the same name in the file, and never written to it. False for an invalid name.
bool RegistrySetLiveDword(RegistryHive hive, std::u16string_view key, std::u16string_view name,
                          uint32_t value);
bool RegistrySetLiveString(RegistryHive hive, std::u16string_view key, std::u16string_view name,
                           std::u16string_view text);
// The value is no longer live: the file's value of that name, if any, shows again.
void RegistryRemoveLiveValue(RegistryHive hive, std::u16string_view key, std::u16string_view name);

// Reports problems with the store files (a file moved aside, a file that cannot be written). The
// application installs its log here; the problem also goes to standard error.
using RegistryReportHook = void (*)(const char16_t* message);
void SetRegistryReportHook(RegistryReportHook hook);

// Writes now, on the calling thread, whatever closed keys left for the writer thread. The program
// calls it at exit; the end of the process does it too.
void RegistryFlushPending();
// How long the writer thread waits after a store's last change, and at most after its first
// unwritten one (250 and 2000 ms unless set). For tests.
void SetRegistryWriteDelays(uint32_t quietMs, uint32_t longestMs);

// Forgets both stores so that the next use reads the files again (at the then current
// $XDG_CONFIG_HOME). Unflushed changes and live values are lost. For tests and for files edited while
// running.
void RegistryReload();

} // namespace zeplo
