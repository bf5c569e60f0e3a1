#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/text/FontFace.h"

namespace zeplo {

// The faces fontconfig offers for one weight, best first. The first face draws whatever it can;
// every other character goes to the first face that covers it, so titles in any script render.
// Faces are opened on first use and kept.
class FontChain {
public:
    FontChain(FT_Library library, FcFontSet* fonts, int32_t weight);
    ~FontChain();
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

    // The face that draws codePoint; the primary face when none covers it (it shows its "missing"
    // glyph). nullptr only when no face of the chain can be opened.
    FontFace* FaceFor(char32_t codePoint);
    FontFace* Primary();

private:
    FontFace* Open(size_t index);

    FT_Library library_;
    FcFontSet* fonts_;
    int32_t weight_;
    std::vector<std::unique_ptr<FontFace>> faces_;
    std::vector<bool> unusable_;
    std::unordered_map<char32_t, FontFace*> picks_;
};

// Chooses faces through fontconfig: the face asked for by family name, at the asked weight, and
// whatever fontconfig substitutes when that family is not installed.
class FontCatalog {
public:
    // configFile names a fontconfig configuration to use instead of the system's (tests use it to
    // run without fonts); empty means the system's.
    static std::unique_ptr<FontCatalog> Create(const std::string& configFile = {});
    ~FontCatalog();
    FontCatalog(const FontCatalog&) = delete;
    FontCatalog& operator=(const FontCatalog&) = delete;

    // The chain for the family at an OpenType weight (400 normal .. 700 bold); nullptr when
    // fontconfig knows no font at all.
    FontChain* ChainFor(const std::string& family, int32_t weight);

private:
    FontCatalog(FcConfig* config, FT_Library library) : config_(config), library_(library) {}

    FcConfig* config_;
    FT_Library library_;
    std::map<std::pair<std::string, int32_t>, std::unique_ptr<FontChain>> chains_;
};

} // namespace zeplo
