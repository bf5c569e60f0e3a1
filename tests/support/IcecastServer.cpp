/*
 * Runs a real icecast2 on the loopback interface for a test and feeds it audio files through shout
 * or ffmpeg. Start writes the configuration into the temporary folder, launches the server and
 * waits until it answers; sources and title changes then use the same port. EnableTls has to come
 * before Start, because the TLS listener is written into the configuration only when its port is
 * already set. Server and sources run under a small guarding shell, and their error output is
 * collected in the same folder.
 */
#include "support/IcecastServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/LoopbackServer.h"

namespace zeplo::test {

namespace {

constexpr const char* kIcecast = "/usr/bin/icecast2";
constexpr const char* kShout = "/usr/bin/shout";
constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";
// Credentials of a server that lives on the loopback interface for the length of one test.
constexpr const char* kSourcePassword = "loopsource";
// "admin:loopadmin" in Base64, for the admin request's basic authentication.
constexpr const char* kAdminAuthorization = "YWRtaW46bG9vcGFkbWlu";

// A shell that runs command in the background and ends it when the shell is told to stop or when the
// test process has gone (icecast2 changes its user, which drops any parent-death signal).
std::vector<std::string> Guarded(const std::string& command) {
    // Read here, in the test process, so the shell watches the test itself rather than its own
    // parent.
    const std::string test = std::to_string(::getpid());
    // kill -0 sends nothing and only asks whether a process exists. Every 0.2 s the shell looks
    // for both the test and its child, and leaves the loop when either has gone. On TERM it ends
    // the child and waits for it, so stopping the shell stops the server too. The command must be
    // a single one: of "a; b" only b would run in the background and be ended.
    return {"/bin/sh", "-c",
            command + " & child=$!; trap 'kill $child; wait $child; exit 0' TERM; while kill -0 " + test +
                " 2>/dev/null && kill -0 $child 2>/dev/null; do sleep 0.2; done; kill $child 2>/dev/null"};
}

std::string ReadFile(const std::string& path) {
    // A file that can't be opened reads as an empty string, so a missing log merely leaves the
    // reason shorter.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// The port is chosen once and serves the listener, the sources and the URLs. 0 means that none was
// found, which Start reports.
IcecastServer::IcecastServer() : port_(FreeLoopbackPort()) {
    // Started as root, icecast2 changes to nobody, who must still write its logs here.
    ::chmod(temp_.Native().c_str(), 0777);
}

IcecastServer::~IcecastServer() {
    // Sources stop first, while the server they send to is still running.
    for (auto& source : sources_) {
        source->Stop();
    }
    server_.Stop();
}

// On failure the reason tells a missing program from a server that would not run. It is left
// untouched on success.
bool IcecastServer::Start(std::string& reason) {
    if (::access(kIcecast, X_OK) != 0) {
        reason = "icecast2 is not installed";
        return false;
    }
    if (port_ == 0) {
        reason = "no free loopback port";
        return false;
    }
    const std::string& folder = temp_.Native();
    const std::string config = File("icecast.xml");
    // The stream is a temporary, so the file is complete and closed before the server reads it.
    // The second listener and the certificate path appear only with a TLS port, and the change of
    // user only for root, as no other user could make it.
    std::ofstream(config) << "<icecast>\n"
                             "  <location>loopback</location><admin>nobody@localhost</admin>\n"
                             "  <hostname>127.0.0.1</hostname>\n"
                             "  <limits><clients>8</clients><sources>4</sources>"
                             "<burst-size>65536</burst-size><source-timeout>10</source-timeout></limits>\n"
                             "  <authentication><source-password>"
                          << kSourcePassword
                          << "</source-password>"
                             "<admin-user>admin</admin-user><admin-password>loopadmin</admin-password>"
                             "</authentication>\n"
                             "  <listen-socket><port>"
                          << port_ << "</port><bind-address>127.0.0.1</bind-address></listen-socket>\n"
                          << (tlsPort_ != 0 ? "  <listen-socket><port>" + std::to_string(tlsPort_) +
                                                  "</port><bind-address>127.0.0.1</bind-address><ssl>1</ssl>"
                                                  "</listen-socket>\n"
                                            : std::string())
                          << "  <fileserve>0</fileserve>\n"
                             "  <paths><basedir>"
                          << folder << "</basedir><logdir>" << folder
                          << "</logdir><webroot>/usr/share/icecast2/web</webroot>"
                          << (tlsPort_ != 0 ? "<ssl-certificate>" + File("tls.pem") + "</ssl-certificate>"
                                            : std::string())
                          << "<adminroot>/usr/share/icecast2/admin</adminroot></paths>\n"
                             "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
                             "<loglevel>2</loglevel></logging>\n"
                             "  <security><chroot>0</chroot>"
                          << (::geteuid() == 0 ? "<changeowner><user>nobody</user><group>nogroup</group>"
                                                 "</changeowner>"
                                               : "")
                          << "</security>\n"
                             "</icecast>\n";
    // The servers write to files of their own, never to the test's output: CTest waits for whoever holds
    // that open.
    if (!server_.Start(Guarded(std::string(kIcecast) + " -c '" + config + "' 2>'" + File("stderr.log") + "'"),
                       {})) {
        reason = "icecast2 could not be started";
        return false;
    }
    // A started shell does not yet mean a listening server, so the port is asked until anything at
    // all comes back; even an error page will do. The pauses alone allow 10 s (50 times 200 ms).
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!LoopbackExchange(port_, "GET / HTTP/1.0\r\n\r\n", 500).empty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    reason = "icecast2 did not answer on port " + std::to_string(port_) + ": " + ReadFile(File("error.log"));
    return false;
}

// True means that the source process was started, not that the mount is already on the air, so a
// caller has to wait for that itself.
bool IcecastServer::Feed(const std::string& mount, const std::string& format, const std::string& file,
                         const std::string& name, const std::string& genre) {
    if (::access(kShout, X_OK) != 0) {
        return false;
    }
    std::ostringstream command;
    // The text goes through a shell. The name, genre and file path stand in single quotes and must
    // not contain one; the mount and format are unquoted and must be free of spaces and shell
    // characters. Errors are appended, because all sources share one log with the server.
    command << kShout << " --usage audio --format " << format
            << " --tls-mode disabled --host 127.0.0.1 --port " << port_ << " --pass " << kSourcePassword
            << " --mount " << mount << " --station-name '" << name << "' --station-genre '" << genre
            << "' < '" << file << "' 2>>'" << File("stderr.log") << "'";
    sources_.push_back(std::make_unique<ChildProcess>());
    return sources_.back()->Start(Guarded(command.str()), {});
}

bool IcecastServer::EnableTls(const std::string& combinedPem) {
    // If no port is free this stays 0, the result is false and Start would write a configuration
    // without TLS.
    tlsPort_ = FreeLoopbackPort();
    std::ifstream in(combinedPem, std::ios::binary);
    // Copied into the server's folder so that the file mode can be opened up there without
    // touching the original.
    std::ofstream(File("tls.pem"), std::ios::binary) << in.rdbuf();
    // Read by the server after it has become nobody.
    return tlsPort_ != 0 && ::chmod(File("tls.pem").c_str(), 0644) == 0;
}

bool IcecastServer::FeedWithFfmpeg(const std::string& mount, const std::string& file,
                                   const std::string& muxer, const std::string& contentType) {
    if (::access(kFfmpeg, X_OK) != 0) {
        return false;
    }
    std::ostringstream command;
    // -re sends the file at its playing speed and -stream_loop -1 repeats it without end, so the
    // source lasts until it is stopped. -c copy does not re-encode, so the muxer must be able to
    // carry the file's own codec. The quoting rules of Feed hold here too.
    command << kFfmpeg << " -nostdin -v error -re -stream_loop -1 -i '" << file << "' -c copy -f " << muxer
            << " -content_type " << contentType << " icecast://source:" << kSourcePassword
            << "@127.0.0.1:" << port_ << mount << " 2>>'" << File("stderr.log") << "'";
    sources_.push_back(std::make_unique<ChildProcess>());
    return sources_.back()->Start(Guarded(command.str()), {});
}

// The host is the caller's choice because a client checks the certificate against the name in the
// URL; it must still lead to the loopback address, where the server listens.
std::string IcecastServer::TlsUrl(const std::string& mount, const std::string& host) const {
    return "https://" + host + ":" + std::to_string(tlsPort_) + mount;
}

bool IcecastServer::SetTitle(const std::string& mount, const std::string& urlEncodedTitle) {
    // The title goes straight into the request line, where a space would end the path, so "A B"
    // has to arrive as "A%20B".
    const std::string answer = LoopbackExchange(
        port_, "GET /admin/metadata?mount=" + mount + "&mode=updinfo&song=" + urlEncodedTitle +
                   " HTTP/1.0\r\nAuthorization: Basic " + kAdminAuthorization + "\r\n\r\n");
    // Success is judged by the text of the answer, so an empty answer or an error page gives
    // false.
    return answer.find("Metadata update successful") != std::string::npos;
}

std::string IcecastServer::Url(const std::string& mount) const {
    // No slash is put in, so the mount must begin with its own.
    return "http://127.0.0.1:" + std::to_string(port_) + mount;
}

} // namespace zeplo::test
