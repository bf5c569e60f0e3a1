#include "shell/DebugLog.h"

#include <cerrno>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/files/File.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/registry/Registry.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/UserFolders.h"

namespace zeplo {
namespace {

constexpr size_t kMessageChars = 255; // the message buffer, without its terminator
constexpr size_t kLineChars = 259;    // the line buffer, without its terminator
constexpr int kMaxFieldWidth = 255;   // nothing wider fits a message anyway

// Lines may come from static initialisers of other files before ours has run, so the state is
// constant-initialised and a line before the open is simply dropped.
constinit std::mutex logMutex;
constinit std::atomic<File*> logFile = nullptr; // written under logMutex

std::u16string& LogPathLocked() {
    // Never destroyed: the exit handler that writes "quit" may run after static destructors.
    static std::u16string* const path = new std::u16string;
    return *path;
}

// Appends to a fixed buffer, dropping what does not fit and never splitting a surrogate pair.
class WideBuffer {
public:
    WideBuffer(char16_t* data, size_t capacity) : data_(data), capacity_(capacity) {}

    void Put(char16_t c) {
        if (size_ < capacity_) {
            data_[size_++] = c;
        }
    }
    void Put(std::u16string_view text) {
        size_t take = std::min(text.size(), capacity_ - size_);
        if (take < text.size() && take > 0 && text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF) {
            --take;
        }
        text.copy(data_ + size_, take);
        size_ += take;
    }
    void PutAscii(std::string_view text) {
        for (char c : text) {
            Put(static_cast<char16_t>(static_cast<unsigned char>(c)));
        }
    }
    void Repeat(char16_t c, int count) {
        for (int i = 0; i < count; ++i) {
            Put(c);
        }
    }
    size_t Size() const { return size_; }

private:
    char16_t* data_;
    size_t capacity_;
    size_t size_ = 0;
};

// Reads digits or "*" for a width or precision.
int ReadCount(const char16_t*& format, va_list* args) {
    if (*format == u'*') {
        ++format;
        return va_arg(*args, int);
    }
    int value = 0;
    while (*format >= u'0' && *format <= u'9') {
        value = std::min(value * 10 + (*format++ - u'0'), kMaxFieldWidth);
    }
    return value;
}

void PutPadded(WideBuffer& out, std::u16string_view text, int width, bool left) {
    const int pad = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
    if (!left) {
        out.Repeat(u' ', pad);
    }
    out.Put(text);
    if (left) {
        out.Repeat(u' ', pad);
    }
}

// The wide printf conventions the program's messages use. Numbers are converted by the C library
// from a conversion we build ourselves out of checked parts, so the caller's format never reaches it.
size_t FormatMessage(char16_t* buffer, size_t capacity, const char16_t* format, va_list* args) {
    WideBuffer out(buffer, capacity);
    while (*format != 0) {
        if (*format != u'%') {
            const bool pair =
                *format >= 0xD800 && *format <= 0xDBFF && format[1] >= 0xDC00 && format[1] <= 0xDFFF;
            out.Put(std::u16string_view(format, pair ? 2 : 1));
            format += pair ? 2 : 1;
            continue;
        }
        const char16_t* start = format++;
        std::string spec = "%";
        while (*format == u'-' || *format == u'+' || *format == u' ' || *format == u'#' || *format == u'0') {
            spec += static_cast<char>(*format++);
        }
        const bool left = spec.find('-') != std::string::npos;
        int width = ReadCount(format, args);
        bool leftFromStar = false;
        if (width < 0) { // a negative "*" width means left-aligned
            width = std::min(-width, kMaxFieldWidth);
            leftFromStar = true;
        }
        width = std::min(width, kMaxFieldWidth);
        int precision = -1;
        if (*format == u'.') {
            ++format;
            precision = std::min(ReadCount(format, args), kMaxFieldWidth);
        }
        int longs = 0;
        if (*format == u'h') {
            ++format;
        } else {
            while (*format == u'l' && longs < 2) {
                ++format, ++longs;
            }
        }
        const char16_t conversion = *format;
        if (conversion != 0) {
            ++format;
        }
        if (leftFromStar && !left) {
            spec += '-';
        }
        spec += std::to_string(width);
        if (precision >= 0) {
            spec += '.' + std::to_string(precision);
        }
        char number[kMaxFieldWidth + 64];
        switch (conversion) {
        case u'd':
        case u'i':
            std::erase(spec, '#'); // no alternative form for decimals
            {
                const long long value = longs == 2   ? va_arg(*args, long long)
                                        : longs == 1 ? va_arg(*args, long)
                                                     : va_arg(*args, int);
                spec += "lld";
                std::snprintf(number, sizeof number, spec.c_str(), value);
                out.PutAscii(number);
                break;
            }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            const unsigned long long value = longs == 2   ? va_arg(*args, unsigned long long)
                                             : longs == 1 ? va_arg(*args, unsigned long)
                                                          : va_arg(*args, unsigned int);
            spec += "ll";
            spec += static_cast<char>(conversion);
            std::snprintf(number, sizeof number, spec.c_str(), value);
            out.PutAscii(number);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
            spec += static_cast<char>(conversion);
            std::snprintf(number, sizeof number, spec.c_str(), va_arg(*args, double));
            out.PutAscii(number);
            break;
        case u'c': {
            const char16_t c = static_cast<char16_t>(va_arg(*args, int));
            PutPadded(out, std::u16string_view(&c, 1), width, left || leftFromStar);
            break;
        }
        case u's': {
            const char16_t* text = va_arg(*args, const char16_t*);
            std::u16string_view view = text != nullptr ? std::u16string_view(text) : u"(null)";
            if (precision >= 0 && view.size() > static_cast<size_t>(precision)) {
                view = view.substr(0, static_cast<size_t>(precision));
            }
            PutPadded(out, view, width, left || leftFromStar);
            break;
        }
        case u'%':
            out.Put(u'%');
            break;
        default:
            // Not a conversion we know: show it as written rather than guess at an argument.
            out.Put(std::u16string_view(start, static_cast<size_t>(format - start)));
            break;
        }
    }
    buffer[out.Size()] = 0;
    return out.Size();
}

// One finished line as UTF-8 bytes, ready for a single write: grep, less and the journal read it.
struct LineBytes {
    uint8_t Data[(kLineChars + 1) * 3];
    uint32_t Size = 0;
};

// UTF-16 to UTF-8; a lone surrogate (a cut never makes one, a message may hold one) becomes U+FFFD.
uint32_t PutUtf8(std::u16string_view text, uint8_t* out) {
    uint32_t size = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out[size++] = static_cast<uint8_t>(c);
        } else if (c < 0x800) {
            out[size++] = static_cast<uint8_t>(0xC0 | (c >> 6));
            out[size++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[size++] = static_cast<uint8_t>(0xE0 | (c >> 12));
            out[size++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            out[size++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else {
            out[size++] = static_cast<uint8_t>(0xF0 | (c >> 18));
            out[size++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            out[size++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            out[size++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
    }
    return size;
}

// Built outside the lock: reading the clock and the memory status need not hold up other threads.
void BuildLine(std::u16string_view message, LineBytes* bytes) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d \t%llu \t", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<unsigned long long>(AvailablePhysicalMemory()));
    char16_t line[kLineChars + 1];
    // The message is cut so that the line still ends with its CR LF.
    WideBuffer out(line, kLineChars - 2);
    out.PutAscii(prefix);
    out.Put(message);
    const size_t length = out.Size();
    line[length] = u'\r';
    line[length + 1] = u'\n';
    bytes->Size = PutUtf8(std::u16string_view(line, length + 2), bytes->Data);
}

void WriteLocked(const LineBytes& bytes) {
    if (File* file = logFile.load()) {
        file->Write(bytes.Data, bytes.Size);
    }
}

bool OpenLocked(const std::u16string& path) {
    auto file = std::make_unique<File>();
    // Locked, so a second copy that starts only to hand over to the running one cannot empty its log.
    if (!file->OpenWriteLocked(path)) {
        return false;
    }
    logFile = file.release();
    LogPathLocked() = path;
    return true;
}

void CloseLocked() {
    if (logFile == nullptr) {
        return;
    }
    LineBytes quit;
    BuildLine(u"quit", &quit);
    WriteLocked(quit);
    const std::unique_ptr<File> file(logFile.exchange(nullptr));
    file->Sync();
    LogPathLocked().clear();
}

void ReportRegistryProblem(const char16_t* message) {
    Log(u"%s", message);
}

// Opens the log before the program's entry runs and closes it when the process ends. An installed
// copy (its folder holds the install's mark) writes nothing beside itself, so that removing it leaves
// the prefix as it was; a copy in a build folder keeps its log at hand beside itself when it may.
struct LogStarter {
    LogStarter() {
        std::lock_guard lock(logMutex);
        const std::u16string folder = ProgramFolder();
        const bool installed = folder.empty() || PathExists(JoinPath(folder, kInstalledMark));
        const bool opened = !installed && OpenLocked(JoinPath(folder, u"zeplo.log"));
        // A log held by the running copy stays its own; only an unwritable folder moves the log.
        if (!opened && (installed || errno != EWOULDBLOCK)) {
            const std::u16string fallback = JoinPath(StateFolder(), u"zeplo");
            if (CreateFolderTree(fallback, 0700)) {
                OpenLocked(JoinPath(fallback, u"zeplo.log"));
            }
        }
        SetRegistryReportHook(&ReportRegistryProblem);
        std::atexit(&DebugLogClose);
    }
};
LogStarter logStarter;

} // namespace

int Log(const char16_t* format, ...) {
    if (format == nullptr || logFile.load(std::memory_order_relaxed) == nullptr) {
        return 0; // the log is off: skip the clock and memory reads
    }
    char16_t message[kMessageChars + 1];
    va_list args;
    va_start(args, format);
    const size_t length = FormatMessage(message, kMessageChars, format, &args);
    va_end(args);
    LineBytes line;
    BuildLine(std::u16string_view(message, length), &line);
    std::lock_guard lock(logMutex);
    WriteLocked(line);
    return 0;
}

std::u16string DebugLogPath() {
    std::lock_guard lock(logMutex);
    return LogPathLocked();
}

bool DebugLogOpen(const std::u16string& path) {
    std::lock_guard lock(logMutex);
    CloseLocked();
    return OpenLocked(path);
}

void DebugLogClose() {
    std::lock_guard lock(logMutex);
    CloseLocked();
}

} // namespace zeplo
