/*
 * Splits a stream into audio and interleaved metadata and reads the song title from a metadata
 * block. Remove keeps its place between calls in metaLeft_, so a run may end anywhere, and
 * collects a block in pending_ before publishing it in block_. ParseStreamTitle then works on such
 * a block, length byte included.
 */
#include "input/StreamReaderMetadata.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "input/StreamText.h"

namespace zeplo {

void IcyMetadataFilter::Reset(int32_t metaInt) {
    metaInt_ = std::max(metaInt, 0);
    metaLeft_ = metaInt_;
    completed_ = false;
    pendingStored_ = 0;
    pendingTotal_ = 0;
}

size_t IcyMetadataFilter::Remove(uint8_t* run, size_t length) {
    completed_ = false;
    if (metaInt_ == 0) {
        return 0;
    }
    size_t in = 0;
    size_t out = 0;
    while (in < length) {
        // The sign of metaLeft_ is the state: positive counts audio bytes, zero expects the length
        // byte, negative counts text bytes still due.
        if (metaLeft_ > 0) {
            const size_t audio = std::min(length - in, static_cast<size_t>(metaLeft_));
            if (out != in) {
                std::memmove(run + out, run + in, audio);
            }
            in += audio;
            out += audio;
            metaLeft_ -= static_cast<int64_t>(audio);
        } else if (metaLeft_ == 0) {
            const uint8_t blocks = run[in++];
            if (blocks == 0) {
                metaLeft_ = metaInt_;
                continue;
            }
            pending_[0] = blocks;
            pendingStored_ = 1;
            // A length byte of 2 means 32 bytes of text, 33 with the byte itself, and metaLeft_
            // becomes -32.
            pendingTotal_ = size_t{blocks} * 16 + 1;
            metaLeft_ = -static_cast<int64_t>(blocks) * 16;
        } else {
            const size_t text = std::min(length - in, static_cast<size_t>(-metaLeft_));
            // Storing stops at 260 bytes while the counting goes on: a length byte of 17 needs
            // 273, never reaches its total, and the previous block_ stays.
            const size_t kept = std::min(text, kMetaBufBytes - pendingStored_);
            std::memcpy(pending_ + pendingStored_, run + in, kept);
            pendingStored_ += kept;
            in += text;
            metaLeft_ += static_cast<int64_t>(text);
            if (metaLeft_ == 0) {
                if (pendingStored_ == pendingTotal_) {
                    std::memcpy(block_, pending_, pendingStored_);
                    blockLength_ = pendingStored_;
                    completed_ = true;
                }
                metaLeft_ = metaInt_;
            }
        }
    }
    return length - out;
}

bool ParseStreamTitle(const uint8_t* block, size_t length, char16_t* out, int32_t capacity) {
    if (capacity > 0) {
        out[0] = 0;
    }
    if (length == 0 || length != size_t{block[0]} * 16 + 1 || capacity <= 0) {
        return false;
    }
    // The text is padded with zero bytes to its 16-byte blocks.
    std::string_view text(reinterpret_cast<const char*>(block + 1), length - 1);
    text = text.substr(0, text.find('\0'));
    constexpr std::string_view kKey = "StreamTitle=";
    const size_t key = text.find(kKey);
    if (key == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(key + kKey.size());
    // From StreamTitle='A;B'; the opening quote is dropped here and the search below stops behind
    // B, giving A;B.
    if (!text.empty() && text.front() == '\'') {
        text.remove_prefix(1);
    }
    // The closing quote with its ";" ends the title, so a title may hold ";" itself; a title without
    // its closing quote ends at the first ";".
    size_t end = text.find("';");
    if (end == std::string_view::npos) {
        end = text.find(';');
        if (end == std::string_view::npos) {
            return false;
        }
    }
    StationTextToWide(text.substr(0, end), out, capacity);
    return true;
}

} // namespace zeplo
