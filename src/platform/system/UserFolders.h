#pragma once
#include <string>

namespace zeplo {

// The per-user folders of the XDG base directory rules, without a trailing "/". Relative values of the
// variables are ignored, as those rules say. Nothing is created except the runtime fallback.
std::u16string HomeFolder();
std::u16string ConfigFolder(); // $XDG_CONFIG_HOME, else ~/.config
std::u16string StateFolder();  // $XDG_STATE_HOME, else ~/.local/state
std::u16string CacheFolder();  // $XDG_CACHE_HOME, else ~/.cache
// $XDG_RUNTIME_DIR, else zeplo-<uid> in $TMPDIR (or /tmp) created with mode 0700 and checked to be
// ours; empty when no safe folder can be had.
std::u16string RuntimeFolder();
// XDG_MUSIC_DIR of $XDG_CONFIG_HOME/user-dirs.dirs ($HOME expanded), else ~/Music. Not created.
std::u16string MusicFolder();

} // namespace zeplo
