#pragma once
#include <atomic>
#include <string>

namespace zeplo {

// What a path or URL given from outside the player's lists comes to (the remote's OpenUri, a start
// with a URL or a play list, zeplo-cli's play list): a file the engine plays, or a station that
// answers (it connects and sends audio, its redirects and play lists followed); a play list file
// (.pls, .m3u, .m3u8) comes to its first entry that does.
struct PlayTarget {
    bool Ok = false;
    bool Stream = false;
    std::u16string Target; // the file, or the station's URL (a list's entry when a list was asked)
    std::string Failure;   // why not, in words for the user
};

// Blocks for as long as the reads and the connections take (a station's connection gives up once stop
// is set): run it where that holds up nobody. The file probe uses an engine of its own.
PlayTarget JudgePlayTarget(const std::u16string& target, const std::atomic<bool>& stop);

} // namespace zeplo
