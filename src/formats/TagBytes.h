#pragma once
// Reading the bytes of a tag in order, passing over what is not wanted: a region of a file, or a
// packet spread over Ogg pages.
#include <cstdint>
#include <vector>

namespace zeplo {

class ByteSource;

class TagBytes {
public:
    virtual ~TagBytes() = default;
    // Exactly count bytes into out; false when they are not there.
    virtual bool Read(uint8_t* out, uint32_t count) = 0;
    // Passes over count bytes; false when they are not there.
    virtual bool Skip(uint32_t count) = 0;

    bool ReadLittle32(uint32_t& value);
    bool ReadBig32(uint32_t& value);
    // count bytes into a vector sized for them.
    bool ReadInto(std::vector<uint8_t>& out, uint32_t count);
};

// The bytes of a file from its current position on, at most limit of them.
class FileTagBytes final : public TagBytes {
public:
    FileTagBytes(ByteSource& file, uint64_t limit) : file_(file), left_(limit) {}
    bool Read(uint8_t* out, uint32_t count) override;
    bool Skip(uint32_t count) override;
    uint64_t Left() const { return left_; }

private:
    ByteSource& file_;
    uint64_t left_;
};

// Exactly count bytes of a source into out (a file may hand out fewer per read).
bool ReadExactly(ByteSource& source, uint8_t* out, uint32_t count);

} // namespace zeplo
