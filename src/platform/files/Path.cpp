/*
 * Converts paths between the bytes on disk and the program's UTF-16, and builds, splits and looks
 * up paths in the UTF-16 form. AssignWidePath decodes one sequence at a time with DecodeUtf8 and
 * keeps undecodable bytes as escape units; NativePath turns those units back into the same bytes.
 * ProgramFolder and CurrentFolder pass what the system returns through WidePath. Nothing is shared
 * between calls, and failed system lookups come back as an empty string.
 */
#include "platform/files/Path.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace zeplo {
namespace {

// The escapes lie among the low surrogates, which DecodeUtf8 refuses as code points, so an escaped
// byte cannot be confused with a decoded character. Byte 0xFF becomes U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00; // a raw byte b >= 0x80 is kept as U+DC00 + b

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at text[0] and its code point; 0 when the bytes there are not a
// shortest-form encoding of a scalar value.
size_t DecodeUtf8(std::string_view text, uint32_t* code) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // Reads text[0] before any size check, so text must not be empty; the loop in AssignWidePath
    // ensures that.
    const uint8_t lead = byte(0);
    size_t length;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        // 80..BF are continuation bytes, C0 and C1 could only start overlong forms, and F5 upwards
        // only values past U+10FFFF.
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below the
    // minimum 0x800, and ED A0 80 to 0xD800, a surrogate.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return length;
}

} // namespace

std::string NativePath(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        // Pairs must be tested before escapes, because the low half of a pair can itself lie in
        // U+DC80..U+DCFF. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out += static_cast<char>(unit - kEscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD); // a lone surrogate names no file that could exist on disk
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string WidePath(std::string_view native) {
    std::u16string out;
    AssignWidePath(native, out);
    return out;
}

void AssignWidePath(std::string_view native, std::u16string& out) {
    out.clear();
    // Most names are plain ASCII, which widens byte for byte.
    const auto ascii = std::find_if(native.begin(), native.end(), [](char c) { return (c & 0x80) != 0; });
    // Only the ASCII part may be widened this way: where char is signed, a byte from 0x80 up would
    // be sign-extended to 0xFF80 or more.
    out.assign(native.begin(), ascii);
    native.remove_prefix(static_cast<size_t>(ascii - native.begin()));
    while (!native.empty()) {
        uint32_t code = 0;
        size_t length = DecodeUtf8(native, &code);
        if (length == 0) {
            // Only the one byte is consumed, so decoding resumes right behind it: C3 41 gives
            // U+DCC3 and then "A".
            out += static_cast<char16_t>(kEscapeBase + static_cast<uint8_t>(native[0]));
            length = 1;
        } else if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        native.remove_prefix(length);
    }
}

std::u16string ProgramFolder() {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long target without an error and adds no terminator. A result that fills
        // the buffer may therefore be cut, so it is read again into one twice the size.
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    return ParentPath(WidePath(target));
}

std::u16string CurrentFolder() {
    // Given no buffer, getcwd allocates one of the needed size with malloc, which is why it is
    // released with free below.
    char* folder = getcwd(nullptr, 0);
    if (folder == nullptr) {
        return {};
    }
    std::u16string wide = WidePath(folder);
    std::free(folder);
    return wide;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out;
    out.reserve(folder.size() + 1 + name.size()); // one allocation, not one more for the name
    out = folder;
    if (!out.empty() && out.back() != u'/') {
        out += u'/';
    }
    out += name;
    return out;
}

std::u16string ParentPath(std::u16string_view path) {
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos) {
        return {};
    }
    // Cutting before a slash at index 0 would give an empty string, which stands for "no folder
    // part" here.
    if (slash == 0) {
        return u"/";
    }
    // A trailing slash counts as the last one: "a/b/" gives "a/b", not "a".
    return std::u16string(path.substr(0, slash));
}

} // namespace zeplo
