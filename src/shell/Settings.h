#pragma once
#include <cstdint>
#include <string>

#include "core/EngineTypes.h"
#include "platform/registry/Registry.h"

namespace zeplo {

// The user's settings, holding their defaults until LoadSettings has run. After the load the values in
// memory are the truth: the interface changes them and stores the changed one at once.
struct AppSettings {
    uint32_t MusicVolume = 204; // volume of Player, 0..255
    uint8_t OffLCD = 25;        // seconds without input before the display goes off on battery; 0 never
    uint8_t ACOffLCD = 0;       // the same on external power
    uint8_t RepeatAlbum = 0;
    uint8_t PlayShuffle = 0;
    uint8_t SafeMode = 0; // leave the system's power state alone
    // Loudness correction from the tracks' ReplayGain tags: 0 off (as the sound always was), 1 each
    // track's gain, 2 the album's gain when the play order is by album (the track's when shuffled).
    uint8_t ReplayGain = 0;
    uint8_t DebugOn = 0; // write the detail lines of the debug log
};

extern AppSettings Settings;

// The ReplayGain values the setting asks for now: the album's only while the albums play in order.
ReplayGainMode ReplayGainModeOf(const AppSettings& settings);
// The clock's picture string, from the lock screen's settings (at most 31 characters).
extern std::u16string TimeFormat;

inline constexpr char16_t kSettingsKey[] = u"Software\\Nuvik\\Zeplo";
inline constexpr char16_t kLockScreenKey[] = u"Software\\Nuvik\\Kebra";
inline constexpr char16_t kDefaultTimeFormat[] = u"H':'mm";

// Loads Settings, TimeFormat and BrowseFolder at start, writing defaults for what is missing or
// unreadable. False when the settings key could not be opened (defaults are used, nothing is written).
bool LoadSettings();
// Stores one value as a 4-byte REG_DWORD; false when the key cannot be opened. The file is written
// off the calling thread soon after, keeping what a person edited in it meanwhile.
bool SaveSetting(const char16_t* name, uint32_t value);
// Stores ListFolder as "LastFolder", written as SaveSetting's values are.
bool SaveLastFolder();
// Writes what the writers stored and is not yet on disk; called at exit.
void FlushSettings();
// Stores the complete set (all but "DebugOn") into the open key and flushes it.
bool WriteAllSettings(RegistryKey& key);
// The folder a first start lists: the storage card's, else the music folder.
std::u16string StorageCardFolder();

} // namespace zeplo
