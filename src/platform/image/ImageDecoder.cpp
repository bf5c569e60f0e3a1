/*
 * Chooses the PNG or JPEG decoder by the first bytes of the file, not by its name.
 */
#include "platform/image/ImageDecoder.h"

#include <cstring>

namespace zeplo {

std::unique_ptr<ImageDecoder> ImageDecoder::Open(std::FILE* file) {
    static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t signature[8] = {};
    const size_t got = std::fread(signature, 1, sizeof signature, file);
    // The chosen decoder reads from the current position, so the signature bytes must be given
    // back first. A file that cannot seek is refused.
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return nullptr;
    }
    if (got == sizeof signature && std::memcmp(signature, kPngSignature, sizeof signature) == 0) {
        return CreatePngDecoder(file);
    }
    if (got >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) {
        return CreateJpegDecoder(file);
    }
    return nullptr;
}

} // namespace zeplo
