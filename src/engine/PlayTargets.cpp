/*
 * Finds out whether a path or URL can be played by trying it. A URL is connected to, a play list
 * has its entries tried in order until one works, and anything else is put to the probes of a
 * temporary engine. The helpers write their reason for refusing into one shared string, which
 * reaches the caller only when the final verdict is negative.
 */
#include "engine/PlayTargets.h"

#include <memory>
#include <vector>

#include "engine/PlayerEngine.h"
#include "input/StreamConnect.h"
#include "input/StreamPlaylist.h"
#include "input/StreamReader.h"
#include "platform/files/Path.h"

namespace zeplo {
namespace {

// A station answers: it connects and sends audio (through its redirects and lists). The connection
// is closed again; the engine makes its own.
bool StationAnswers(const std::u16string& url, const std::atomic<bool>& stop, std::string& failure) {
    StreamUrl parsed;
    if (!ParseUserStreamUrl(url, parsed)) {
        failure = "not an http:// or https:// URL";
        return false;
    }
    // A URL of exactly kStreamTextChars characters is already refused, so the message names one
    // less as the longest allowed.
    if (url.size() >= static_cast<size_t>(kStreamTextChars)) {
        failure = "the URL is longer than " + std::to_string(kStreamTextChars - 1) + " characters";
        return false;
    }
    TcpSocket socket;
    StreamConnector connector(socket, stop, {false, {}, DefaultStreamUserAgent()});
    StreamConnection connection;
    if (!connector.Connect(parsed, connection)) {
        failure = connector.FailureText();
        return false;
    }
    socket.Close();
    return true;
}

// Each call creates an engine, which loads the decoder plug-ins, and destroys it on return, so a
// list of ten files that fail costs ten engines. The file is only probed, not played.
bool FilePlays(const std::u16string& path, std::string& failure) {
    // An engine of the caller's own: the interface's engines are the interface thread's.
    const std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)> engine(PlayerEngine::Create(),
                                                                        PlayerEngine::Destroy);
    // Create returns null when memory runs out; that is reported like an unsupported file.
    const bool plays = engine != nullptr && engine->IsSupportedFile(path) != 0;
    if (!plays) {
        failure = "not music Zeplo plays: " + NativePath(path);
    }
    return plays;
}

} // namespace

PlayTarget JudgePlayTarget(const std::u16string& target, const std::atomic<bool>& stop) {
    PlayTarget verdict;
    std::string failure;
    // The scheme is tested before the extension, so a URL ending in .m3u is connected to and not
    // read as a local file.
    if (HasStreamScheme(target)) {
        verdict.Stream = true;
        verdict.Target = target;
        verdict.Ok = StationAnswers(target, stop, failure);
    } else if (HasPlaylistExtension(target)) {
        std::vector<std::u16string> entries;
        if (!ReadPlaylistFile(target, entries)) {
            failure = "the play list " + NativePath(target) + " cannot be read";
        } else if (entries.empty()) {
            failure = "the play list " + NativePath(target) + " names nothing to play";
        }
        for (const std::u16string& entry : entries) {
            if (stop.load()) {
                break;
            }
            // Overwritten for each entry: after a success these fields describe the entry that
            // plays, otherwise the last one tried.
            verdict.Stream = HasStreamScheme(entry);
            verdict.Target = entry;
            verdict.Ok = verdict.Stream ? StationAnswers(entry, stop, failure) : FilePlays(entry, failure);
            if (verdict.Ok) {
                break;
            }
        }
        // Only the last entry's reason is left in failure by now, so a list of three bad entries
        // quotes the third. An empty or unreadable list keeps its own message.
        if (!verdict.Ok && !entries.empty()) {
            failure = "nothing of the play list " + NativePath(target) + " plays (" + failure + ")";
        }
    } else {
        verdict.Target = target;
        verdict.Ok = FilePlays(target, failure);
    }
    // When the first entry fails and the second plays, failure still holds the first one's reason,
    // so a success clears it.
    verdict.Failure = verdict.Ok ? std::string() : failure;
    return verdict;
}

} // namespace zeplo
