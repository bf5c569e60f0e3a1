#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/TempFolder.h"
#include "support/DbusTestBus.h"

namespace zeplo::test {

// A private icecast2 on 127.0.0.1 at a free port with a configuration of its own, and libshout's
// source client feeding its mounts. Every process runs under a shell that ends it when the test process
// has gone, so a crashed test leaves no server behind; the destructor stops them all.
class IcecastServer {
public:
    IcecastServer();
    ~IcecastServer();
    IcecastServer(const IcecastServer&) = delete;
    IcecastServer& operator=(const IcecastServer&) = delete;

    // Before Start: listeners may also come over TLS, on a port of its own, with the server certificate
    // and key of the file.
    bool EnableTls(const std::string& combinedPem);
    // Starts the server and waits until it answers; false with the reason when it cannot start.
    bool Start(std::string& reason);
    // Streams the file at its own pace to the mount ("mp3" or "ogg").
    bool Feed(const std::string& mount, const std::string& format, const std::string& file,
              const std::string& name, const std::string& genre);
    // Streams the file in a loop, at its own pace, through ffmpeg's source client: for formats libshout
    // does not send (muxer "adts" with "audio/aac", say).
    bool FeedWithFfmpeg(const std::string& mount, const std::string& file, const std::string& muxer,
                        const std::string& contentType);
    // Sets the mount's title through the admin interface.
    bool SetTitle(const std::string& mount, const std::string& urlEncodedTitle);
    std::string Url(const std::string& mount) const;
    std::string TlsUrl(const std::string& mount, const std::string& host = "127.0.0.1") const;
    uint16_t Port() const { return port_; }
    // A file in the server's private folder.
    std::string File(const std::string& name) const { return temp_.Native(name); }

private:
    TempFolder temp_;
    uint16_t port_ = 0;
    uint16_t tlsPort_ = 0;
    ChildProcess server_;
    std::vector<std::unique_ptr<ChildProcess>> sources_;
};

} // namespace zeplo::test
