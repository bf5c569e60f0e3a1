/*
 * Picks font faces through Fontconfig and opens them with FreeType. FontCatalog owns the
 * configuration, the library and one FontChain per family and weight, built on first request. A
 * chain holds the sorted candidates for that request and opens a font file only when a character
 * or Primary needs it. Returned chain and face pointers stay owned by the catalog and its chains,
 * so they must not outlive them.
 */
#include "platform/text/FontCatalog.h"

namespace zeplo {

namespace {

// Faces lighter than this get synthetic bold when a bold weight is asked for.
constexpr int32_t kBoldFrom = 600;

} // namespace

// Takes ownership of the font set, which the destructor frees. faces_ and unusable_ have one slot
// per candidate and share its index.
FontChain::FontChain(FT_Library library, FcFontSet* fonts, int32_t weight)
    : library_(library), fonts_(fonts), weight_(weight), faces_(fonts->nfont), unusable_(fonts->nfont) {}

FontChain::~FontChain() {
    faces_.clear();
    FcFontSetDestroy(fonts_);
}

// Opens a candidate at most once: success is kept in faces_, failure in unusable_, so a bad file
// is not tried again for each character.
FontFace* FontChain::Open(size_t index) {
    if (faces_[index]) {
        return faces_[index].get();
    }
    if (unusable_[index]) {
        return nullptr;
    }
    FcPattern* font = fonts_->fonts[index];
    FcChar8* file = nullptr;
    int faceIndex = 0;
    FT_Face face = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FT_New_Face(library_, reinterpret_cast<const char*>(file), 0, &face) != 0) {
        unusable_[index] = true;
        return nullptr;
    }
    // A collection file holds several faces. Face 0 is already open, so it is closed and replaced
    // if the pattern names another index.
    if (FcPatternGetInteger(font, FC_INDEX, 0, &faceIndex) == FcResultMatch && faceIndex != 0) {
        FT_Done_Face(face);
        if (FT_New_Face(library_, reinterpret_cast<const char*>(file), faceIndex, &face) != 0) {
            unusable_[index] = true;
            return nullptr;
        }
    }
    // The scalable flag in the request only influences the sorting, so bitmap fonts can still be
    // among the candidates.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        unusable_[index] = true;
        return nullptr;
    }
    int faceWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &faceWeight);
    // The two sides use different scales: weight_ is an OpenType weight, faceWeight a Fontconfig
    // one. A request for 700 answered by a regular face is emboldened, while a demibold face is
    // left as it is.
    const bool embolden = weight_ >= kBoldFrom && faceWeight < FC_WEIGHT_DEMIBOLD;
    faces_[index] = std::make_unique<FontFace>(face, embolden);
    return faces_[index].get();
}

FontFace* FontChain::Primary() {
    for (size_t i = 0; i < faces_.size(); ++i) {
        if (FontFace* face = Open(i)) {
            return face;
        }
    }
    return nullptr;
}

// Checks the character set in the pattern before opening anything, so files that lack the
// character stay closed. A covering font that fails to open is passed over for the next one.
FontFace* FontChain::FaceFor(char32_t codePoint) {
    if (auto known = picks_.find(codePoint); known != picks_.end()) {
        return known->second;
    }
    FontFace* chosen = nullptr;
    for (size_t i = 0; i < faces_.size() && chosen == nullptr; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(fonts_->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, codePoint)) {
            continue;
        }
        chosen = Open(i);
    }
    // With no covering face, the first usable one stands in. The result is remembered even if it
    // is null.
    if (chosen == nullptr) {
        chosen = Primary();
    }
    picks_.emplace(codePoint, chosen);
    return chosen;
}

std::unique_ptr<FontCatalog> FontCatalog::Create(const std::string& configFile) {
    FcConfig* config = nullptr;
    if (configFile.empty()) {
        config = FcInitLoadConfigAndFonts();
    } else {
        // Starts from an empty configuration, so the fonts come from the given file and whatever
        // it includes, not from the system's default configuration.
        config = FcConfigCreate();
        if (config != nullptr &&
            (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
             !FcConfigBuildFonts(config))) {
            FcConfigDestroy(config);
            config = nullptr;
        }
    }
    if (config == nullptr) {
        return nullptr;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return std::unique_ptr<FontCatalog>(new FontCatalog(config, library));
}

FontCatalog::~FontCatalog() {
    // The chains hold faces opened from library_, and FT_Done_FreeType destroys the faces a
    // library still has, so the chains must go first.
    chains_.clear();
    FT_Done_FreeType(library_);
    FcConfigDestroy(config_);
}

FontChain* FontCatalog::ChainFor(const std::string& family, int32_t weight) {
    const auto key = std::make_pair(family, weight);
    if (auto known = chains_.find(key); known != chains_.end()) {
        return known->second.get();
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return nullptr;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, so the OpenType number is converted for the pattern;
    // the chain keeps the unconverted one.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    // A missing family falls back to the sans faces, like the face the program was drawn with.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration rules are applied before the defaults, which fill in only what is still unset;
    // FcFontSort expects both to have been done.
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue trims the list, leaving out fonts that add no characters beyond those earlier in the
    // order.
    FcFontSet* fonts = FcFontSort(config_, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (fonts == nullptr || fonts->nfont == 0) {
        if (fonts != nullptr) {
            FcFontSetDestroy(fonts);
        }
        // A failure is not stored in chains_, so the next request for this key searches again.
        return nullptr;
    }
    auto chain = std::make_unique<FontChain>(library_, fonts, weight);
    FontChain* raw = chain.get();
    chains_.emplace(key, std::move(chain));
    return raw;
}

} // namespace zeplo
