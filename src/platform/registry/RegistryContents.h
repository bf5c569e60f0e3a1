#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace zeplo {

struct RegistryValueData {
    std::u16string Name;
    RegistryType Type = RegistryType::None;
    std::vector<uint8_t> Data;
};

struct RegistryKeyData {
    std::u16string Path;                   // parts joined by "\", as first written
    std::vector<RegistryValueData> Values; // in the order they were first set
};

// The keys of one store in the order they were first created. Stores are small (tens of values), so
// lookups are linear.
struct RegistryContents {
    std::vector<RegistryKeyData> Keys;

    RegistryKeyData* FindKey(std::u16string_view path);
    const RegistryKeyData* FindKey(std::u16string_view path) const;
    // Whether path is a key or lies above one.
    bool KeyExists(std::u16string_view path) const;
};

const RegistryValueData* FindValue(const RegistryKeyData& key, std::u16string_view name);
RegistryValueData* FindValue(RegistryKeyData& key, std::u16string_view name);

// Equality of key paths and value names without regard to case (ASCII and Latin-1 letters).
bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b);

// The key path with leading and trailing "\" removed; false for an empty part, a control
// character or a lone surrogate.
bool NormaliseKeyPath(std::u16string_view path, std::u16string* normalised);

} // namespace zeplo
