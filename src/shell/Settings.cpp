/*
 * Keeps the user's settings in memory and in the registry. LoadSettings fills Settings,
 * BrowseFolder and TimeFormat at start: a new key gets the complete set of defaults, while an
 * existing one is read value by value and its missing volume or byte values are written back.
 * Later changes go through SaveSetting and SaveLastFolder, which open the key for each call, and
 * FlushSettings pushes out what is still pending.
 */
#include "shell/Settings.h"

#include <climits>
#include <cstdint>

#include "platform/files/Path.h"
#include "platform/system/UserFolders.h"
#include "shell/Folders.h"

namespace zeplo {

AppSettings Settings;
std::u16string TimeFormat = kDefaultTimeFormat;

namespace {

constexpr uint32_t kTimeFormatChars = 31;
constexpr char16_t kStorageProfiles[][48] = {u"System\\StorageManager\\Profiles\\SDMemory",
                                             u"System\\StorageManager\\Profiles\\SDMMC"};
constexpr uint32_t kStorageFolderChars = 260;

// Ties a registry name to its member in AppSettings, so loading and writing share one table and a
// new byte setting needs only a new row.
struct ByteSetting {
    const char16_t* Name;
    uint8_t AppSettings::*Field;
};

// The byte-wide values in the order they are read and written.
constexpr ByteSetting kByteSettings[] = {
    {u"OffLCD", &AppSettings::OffLCD},           {u"ACOffLCD", &AppSettings::ACOffLCD},
    {u"RepeatAlbum", &AppSettings::RepeatAlbum}, {u"PlayShuffle", &AppSettings::PlayShuffle},
    {u"SafeMode", &AppSettings::SafeMode},       {u"ReplayGain", &AppSettings::ReplayGain},
};

// A REG_DWORD of 1 to 4 bytes, little-endian; the byte-wide values are written as one byte in full
// and as four by the interface, and a person editing the file may write either.
bool ReadDword(const RegistryKey& key, const char16_t* name, uint32_t* value) {
    // The size passed in limits the data to four bytes, and the value is built only from the bytes
    // reported back.
    uint8_t data[4] = {};
    uint32_t size = sizeof data;
    RegistryType type = RegistryType::None;
    if (key.QueryValue(name, &type, data, &size) != RegistryResult::Success || type != RegistryType::Dword ||
        size < 1) {
        return false;
    }
    *value = 0;
    // The lowest byte comes first: the two bytes 2C 01 give 0x2C + (0x01 << 8) = 300.
    for (uint32_t i = 0; i < size; ++i) {
        *value |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    return true;
}

// Keeps only the low byte, so a stored 300 reads as 44. On failure value is left alone, which lets
// callers keep their default.
bool ReadByte(const RegistryKey& key, const char16_t* name, uint8_t* value) {
    uint32_t dword = 0;
    if (!ReadDword(key, name, &dword)) {
        return false;
    }
    *value = static_cast<uint8_t>(dword & 0xFF);
    return true;
}

// The stored last folder, or false when it is unreadable, empty, or longer than a path can be.
bool ReadLastFolder(const RegistryKey& key, std::u16string* folder) {
    uint32_t size = 0;
    RegistryType type = RegistryType::None;
    // Asks for type and size alone first. Sizes are in bytes, so anything under 3 holds at most
    // one UTF-16 unit, such as a bare terminator.
    if (key.QueryValue(u"LastFolder", &type, nullptr, &size) != RegistryResult::Success ||
        type != RegistryType::Sz || size < 3) {
        return false;
    }
    std::u16string text;
    // The length is measured on the native form of the path, since that is the form PATH_MAX
    // limits.
    if (key.QueryString(u"LastFolder", &text) != RegistryResult::Success || text.empty() ||
        NativePath(text).size() >= PATH_MAX) {
        return false;
    }
    *folder = std::move(text);
    return true;
}

// A missing or overlong format falls back to the default as a whole; it is not cut to fit.
void ReadTimeFormat() {
    TimeFormat = kDefaultTimeFormat;
    RegistryKey key;
    std::u16string text;
    if (key.Open(RegistryHive::CurrentUser, kLockScreenKey) == RegistryResult::Success &&
        key.QueryString(u"TimeFormat", &text) == RegistryResult::Success && text.size() <= kTimeFormatChars) {
        TimeFormat = std::move(text);
    }
}

bool Stored(RegistryResult result) {
    return result == RegistryResult::Success;
}

} // namespace

// Values other than 1 and 2 count as off, so an odd number in the registry does no harm here.
ReplayGainMode ReplayGainModeOf(const AppSettings& settings) {
    switch (settings.ReplayGain) {
    case 1:
        return ReplayGainMode::Track;
    case 2:
        return settings.PlayShuffle != 0 ? ReplayGainMode::Track : ReplayGainMode::Album;
    default:
        return ReplayGainMode::Off;
    }
}

// The first profile with a non-empty folder wins. A name without a leading slash gets one: "Card"
// becomes "/Card".
std::u16string StorageCardFolder() {
    for (const char16_t* profile : kStorageProfiles) {
        char16_t folder[kStorageFolderChars];
        if (RegistryGetString(RegistryHive::LocalMachine, profile, u"Folder", folder, kStorageFolderChars) &&
            folder[0] != 0) {
            return folder[0] == u'/' ? std::u16string(folder) : u"/" + std::u16string(folder);
        }
    }
    return MusicFolder();
}

bool WriteAllSettings(RegistryKey& key) {
    bool stored = Stored(key.SetString(u"LastFolder", BrowseFolder));
    // The store stands to the left of && so that it still runs after an earlier one has failed;
    // swapping the operands would skip the remaining values.
    stored = Stored(key.SetDword(u"MusicVolume", Settings.MusicVolume, 4)) && stored;
    for (const ByteSetting& setting : kByteSettings) {
        stored = Stored(key.SetDword(setting.Name, Settings.*setting.Field, 1)) && stored;
    }
    return Stored(key.Flush()) && stored;
}

bool LoadSettings() {
    RegistryKey key;
    bool created = false;
    // Without the key the rest of Settings keeps its defaults, and only the folder and time format
    // need setting here.
    if (!Stored(key.Create(RegistryHive::CurrentUser, kSettingsKey, &created))) {
        BrowseFolder = StorageCardFolder();
        TimeFormat = kDefaultTimeFormat;
        return false;
    }
    if (created) {
        // BrowseFolder must be set before the write, which stores it as "LastFolder".
        BrowseFolder = StorageCardFolder();
        WriteAllSettings(key);
    } else {
        ReadByte(key, u"DebugOn", &Settings.DebugOn);
        if (!ReadLastFolder(key, &BrowseFolder)) {
            // The fallback folder is used for this run but not written back.
            BrowseFolder = StorageCardFolder();
        }
        uint32_t volume = 0;
        if (ReadDword(key, u"MusicVolume", &volume)) {
            Settings.MusicVolume = volume;
        } else if (Stored(key.SetDword(u"MusicVolume", Settings.MusicVolume, 4))) {
            key.Flush();
        }
        for (const ByteSetting& setting : kByteSettings) {
            // A failed read leaves the field at its default, and that default is what gets stored,
            // as one byte.
            if (!ReadByte(key, setting.Name, &(Settings.*setting.Field)) &&
                Stored(key.SetDword(setting.Name, Settings.*setting.Field, 1))) {
                key.Flush();
            }
        }
    }
    ReadTimeFormat();
    key.Close();
    return true;
}

// The writers run on the interface thread, the volume's on every step of a drag: closing the key
// leaves the disk write to the registry's writer thread, which takes the newest value.
bool SaveSetting(const char16_t* name, uint32_t value) {
    // Create rather than Open, so a save also works when the key does not exist yet.
    RegistryKey key;
    return Stored(key.Create(RegistryHive::CurrentUser, kSettingsKey)) &&
           Stored(key.SetDword(name, value, 4));
}

// What is saved is the folder whose files are listed; the next LoadSettings reads it back into
// BrowseFolder.
bool SaveLastFolder() {
    RegistryKey key;
    return Stored(key.Create(RegistryHive::CurrentUser, kSettingsKey)) &&
           Stored(key.SetString(u"LastFolder", ListFolder));
}

void FlushSettings() {
    RegistryFlushPending();
}

} // namespace zeplo
