#pragma once
#include <string>
#include <string_view>

namespace zeplo {

// A shared library loaded by wide path ("*.so" plug-ins), unloaded with the object.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library and checks now that every function it imports exists, so that a broken plug-in
    // fails here and not in the middle of playback. The libraries it brings along stay loaded until
    // the process ends. False (with Error set) when it cannot be loaded.
    bool Open(std::u16string_view path);
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or null.
    void* Symbol(const char* name) const;
    void Close();
    // The loader's message for the last failure.
    const std::u16string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::u16string error_;
};

} // namespace zeplo
