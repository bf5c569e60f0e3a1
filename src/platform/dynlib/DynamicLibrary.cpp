#include "platform/dynlib/DynamicLibrary.h"

#include <dlfcn.h>
#include <utility>

#include "platform/dynlib/DynamicSection.h"
#include "platform/dynlib/KeepLoaded.h"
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
    // Lazily, as a program binds its libraries: a plug-in may bring many, whose every symbol would
    // otherwise be resolved at once, most never to be called. The plug-in's own imports are checked
    // here instead.
    handle_ = dlopen(native.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = LoaderError();
        return false;
    }
    if (const std::string missing = FirstMissingImport(handle_); !missing.empty()) {
        Close();
        error_ = WidePath(native + ": undefined symbol: " + missing);
        return false;
    }
    KeepDependenciesLoaded(handle_);
    error_.clear();
    return true;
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
