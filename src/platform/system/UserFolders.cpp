/*
 * Works out the user's folders as native UTF-8 paths and converts them with WidePath on return.
 * Config, state and cache folders come from an environment variable or a fixed place under
 * NativeHome. RuntimeFolder may create a folder and then checks it, while MusicFolder looks in a
 * settings file inside ConfigFolder. Nothing is cached, so each call sees the current environment.
 */
#include "platform/system/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/File.h"
#include "platform/files/Path.h"

namespace zeplo {
namespace {

// Stops at one character, so "/" stays "/" while "/home/user//" becomes "/home/user".
std::string TrimSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// A variable of the base directory rules counts only when it holds an absolute path.
const char* AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Takes HOME if it is absolute, then the password database entry of the real user id, then "/", so
// callers get an absolute path in every case.
std::string NativeHome() {
    if (const char* home = AbsoluteVariable("HOME")) {
        return TrimSlashes(home);
    }
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return TrimSlashes(found->pw_dir);
    }
    return "/";
}

// Adds a slash only where one is lacking: "/" and "Music" give "/Music", not "//Music".
std::string JoinNative(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '/') {
        folder.push_back('/');
    }
    folder.append(name);
    return folder;
}

std::string VariableOrHome(const char* variable, std::string_view underHome) {
    if (const char* value = AbsoluteVariable(variable)) {
        return TrimSlashes(value);
    }
    return JoinNative(NativeHome(), underHome);
}

// The value of XDG_MUSIC_DIR in a user-dirs.dirs file: a line XDG_MUSIC_DIR="$HOME/..." or "/...".
// Other forms are not valid there and are ignored.
std::string MusicFromUserDirs(std::string_view text) {
    constexpr std::string_view key = "XDG_MUSIC_DIR=\"";
    std::string found;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moves past this line before any of the continue statements below; a last line without a
        // newline leaves the text empty and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (!line.starts_with(key)) {
            continue;
        }
        line.remove_prefix(key.size());
        std::string value;
        bool closed = false;
        for (size_t i = 0; i < line.size() && !closed; ++i) {
            // A backslash makes the next character literal, so an escaped quote does not close the
            // value.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
            } else {
                value += line[i];
            }
        }
        // A value without its closing quote is dropped, and an earlier valid line keeps its
        // effect. Among several valid lines the last one wins.
        if (!closed) {
            continue;
        }
        if (value == "$HOME" || value == "$HOME/") {
            found = NativeHome();
        } else if (value.starts_with("$HOME/")) {
            // Six is the length of "$HOME/". With home /home/user, "$HOME/Audio/" leaves "Audio/",
            // joins to "/home/user/Audio/" and is trimmed to "/home/user/Audio".
            found = TrimSlashes(JoinNative(NativeHome(), std::string_view(value).substr(6)));
        } else if (value.starts_with('/')) {
            found = TrimSlashes(value);
        }
    }
    return found;
}

} // namespace

std::u16string HomeFolder() {
    return WidePath(NativeHome());
}

std::u16string ConfigFolder() {
    return WidePath(VariableOrHome("XDG_CONFIG_HOME", ".config"));
}

std::u16string StateFolder() {
    return WidePath(VariableOrHome("XDG_STATE_HOME", ".local/state"));
}

std::u16string CacheFolder() {
    return WidePath(VariableOrHome("XDG_CACHE_HOME", ".cache"));
}

std::u16string RuntimeFolder() {
    if (const char* value = AbsoluteVariable("XDG_RUNTIME_DIR")) {
        return WidePath(TrimSlashes(value));
    }
    // A shared temporary folder lets anyone create the name first: accept it only as a real folder of
    // ours that nobody else may enter.
    const char* temporary = AbsoluteVariable("TMPDIR");
    const std::string folder = JoinNative(temporary != nullptr ? TrimSlashes(temporary) : "/tmp",
                                          "zeplo-" + std::to_string(getuid()));
    // EEXIST is accepted because an earlier run may have made the folder; the checks below then
    // decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails S_ISDIR even if it points to a
    // folder. Mode 0750 is refused too, as 0750 & 0077 leaves 0050.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0077) != 0) {
        return {};
    }
    return WidePath(folder);
}

std::u16string MusicFolder() {
    File file;
    if (file.OpenRead(JoinPath(ConfigFolder(), u"user-dirs.dirs"))) {
        // At most the first 64 KiB are parsed; the text is then cut to the bytes read.
        std::string text(64 * 1024, '\0');
        uint32_t got = 0;
        if (file.ReadFull(text.data(), static_cast<uint32_t>(text.size()), &got)) {
            text.resize(got);
            std::string music = MusicFromUserDirs(text);
            if (!music.empty()) {
                return WidePath(music);
            }
        }
    }
    return WidePath(JoinNative(NativeHome(), "Music"));
}

} // namespace zeplo
