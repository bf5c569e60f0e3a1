/*
 * Moves ring buffers between the engine and a play loop: TakeBuffer fetches one into the cursor,
 * the loop writes into Free and reports with Fill, and QueueCurrent hands it back.
 */
#include "formats/DecodeContext.h"

namespace zeplo {

void OutputCursor::Start(uint32_t bufferBytes) {
    buffer_ = nullptr;
    bufferBytes_ = bufferBytes;
    space_ = 0;
}

std::span<uint8_t> OutputCursor::Free() const {
    if (buffer_ == nullptr) {
        return {};
    }
    return {buffer_->Data + (bufferBytes_ - space_), space_};
}

void OutputCursor::Drop() {
    buffer_ = nullptr;
    space_ = 0;
}

void DecodeContext::QueueCurrent() {
    if (Cursor.buffer_ != nullptr) {
        WaveHeader* header = Cursor.buffer_;
        // Read before Drop, since Filled gives 0 once the cursor has no buffer.
        const uint32_t filled = Cursor.Filled();
        Cursor.Drop();
        QueueBuffer(header, filled);
    }
}

void DecodeContext::TakeBuffer() {
    Cursor.buffer_ = GetFreeBuffer();
    Cursor.space_ = Cursor.buffer_ != nullptr ? Cursor.bufferBytes_ : 0;
}

void DecodeContext::NextBuffer() {
    QueueCurrent();
    TakeBuffer();
}

void DecodeContext::CloseSource() {
    State.reset();
    Reader.Close();
}

} // namespace zeplo
