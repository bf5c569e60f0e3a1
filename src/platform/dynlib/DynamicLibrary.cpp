#include "platform/dynlib/DynamicLibrary.h"

#include <dlfcn.h>
#include <utility>

#include "platform/files/Path.h"

namespace zeplo {
namespace {

std::u16string LoaderError() {
    const char* message = dlerror();
    return message != nullptr ? WidePath(message) : std::u16string();
}

} // namespace

DynamicLibrary::~DynamicLibrary() {
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Open(std::u16string_view path) {
    Close();
    std::string native = NativePath(path);
    if (native.empty() || native.find('\0') != std::string::npos) {
        error_ = u"invalid library path";
        return false;
    }
    // dlopen searches the library path for a bare name: a plug-in is always loaded from where it lies.
    if (native.find('/') == std::string::npos) {
        native.insert(0, "./");
    }
    handle_ = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    error_ = handle_ != nullptr ? std::u16string() : LoaderError();
    return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::Close() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

} // namespace zeplo
