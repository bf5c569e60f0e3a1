#include "platform/dynlib/DynamicSection.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>

namespace zeplo {
namespace {

struct DynamicTables {
    const ElfW(Rela) * Slots = nullptr; // the function imports' relocations
    size_t Count = 0;
    const ElfW(Sym) * Symbols = nullptr;
    const char* Names = nullptr;
};

link_map* MapOf(void* handle) {
    link_map* map = nullptr;
    return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

// The loader usually relocates these addresses in place; where it does not, they are offsets.
template <typename T> const T* Address(const link_map* map, ElfW(Addr) value) {
    const uintptr_t address = value < map->l_addr ? map->l_addr + value : value;
    return reinterpret_cast<const T*>(address); // NOLINT(performance-no-int-to-ptr)
}

DynamicTables ReadDynamicTables(const link_map* map) {
    DynamicTables tables;
    bool rela = true;
    for (const ElfW(Dyn)* entry = map->l_ld; entry != nullptr && entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_JMPREL:
            tables.Slots = Address<ElfW(Rela)>(map, entry->d_un.d_ptr);
            break;
        case DT_PLTRELSZ:
            tables.Count = entry->d_un.d_val / sizeof(ElfW(Rela));
            break;
        case DT_PLTREL:
            rela = entry->d_un.d_val == DT_RELA;
            break;
        case DT_SYMTAB:
            tables.Symbols = Address<ElfW(Sym)>(map, entry->d_un.d_ptr);
            break;
        case DT_STRTAB:
            tables.Names = Address<char>(map, entry->d_un.d_ptr);
            break;
        default:
            break;
        }
    }
    // This system's function imports are RELA; anything else is left to the loader's own binding.
    if (!rela || tables.Slots == nullptr || tables.Symbols == nullptr) {
        tables.Count = 0;
    }
    return tables;
}

} // namespace

std::string FirstMissingImport(void* handle) {
    const link_map* map = MapOf(handle);
    if (map == nullptr) {
        return {};
    }
    const DynamicTables tables = ReadDynamicTables(map);
    for (size_t i = 0; tables.Names != nullptr && i < tables.Count; ++i) {
        const ElfW(Sym)& symbol = tables.Symbols[ELF64_R_SYM(tables.Slots[i].r_info)];
        // A weak import may be missing by design; a defined one is the library's own.
        if (symbol.st_name == 0 || ELF64_ST_BIND(symbol.st_info) == STB_WEAK ||
            symbol.st_shndx != SHN_UNDEF) {
            continue;
        }
        const char* name = tables.Names + symbol.st_name;
        // What the library's own dependencies give, else what the program has loaded for everyone.
        if (dlsym(handle, name) == nullptr && dlsym(RTLD_DEFAULT, name) == nullptr) {
            return name;
        }
    }
    return {};
}

std::vector<std::string> NeededLibraries(void* handle) {
    const link_map* map = MapOf(handle);
    const DynamicTables tables = map != nullptr ? ReadDynamicTables(map) : DynamicTables{};
    std::vector<std::string> needed;
    for (const ElfW(Dyn)* entry = tables.Names != nullptr ? map->l_ld : nullptr;
         entry != nullptr && entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_NEEDED) {
            needed.emplace_back(tables.Names + entry->d_un.d_val);
        }
    }
    return needed;
}

} // namespace zeplo
