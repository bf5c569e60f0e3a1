/*
 * Drives the openssl program to make test certificates and to serve files over TLS. Make has to
 * succeed before Trust or Start, which use the files it writes. Start launches s_server through a
 * shell, reads its output until the chosen port appears, and keeps that port for Url. Failures
 * come back as false with a reason in words.
 */
#include "support/TlsServer.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace zeplo::test {
namespace {

constexpr const char* kOpenssl = "/usr/bin/openssl";

// True only when the shell ran and the command exited with 0. Output is thrown away, so Make can
// report no more than that a step failed.
bool Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

bool TestCertificates::Make(std::string& reason) {
    if (::access(kOpenssl, X_OK) != 0) {
        reason = "openssl is not installed";
        return false;
    }
    const std::string openssl = kOpenssl;
    const std::string& dir = folder_.Native();
    authority_ = folder_.Native("authority.crt");
    const std::string ca = "-CA " + authority_ + " -CAkey " + folder_.Native("authority.key");
    // Makes a key and a signing request, then has the authority sign it. The kind names the files
    // and the subject; the hosts the certificate is valid for come from subjectAltName.
    const auto sign = [&](const std::string& kind, const std::string& names) {
        const std::string ext = folder_.Native(kind + ".ext");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before openssl reads it.
        std::ofstream(ext) << "subjectAltName=" << names << "\nbasicConstraints=CA:FALSE\n";
        return Run(openssl + " req -newkey rsa:2048 -nodes -subj /CN=" + kind + " -keyout " + Key(kind) +
                   " -out " + dir + "/" + kind + ".csr") &&
               Run(openssl + " x509 -req -days 2 -in " + dir + "/" + kind + ".csr " + ca +
                   " -CAcreateserial -extfile " + ext + " -out " + Cert(kind));
    };
    // The authority comes first because sign needs its key, and the first failure skips the rest.
    // "othername" has the right signer but the wrong host; "selfsigned" has the same hosts as
    // "server" but no trusted signer.
    const bool made =
        Run(openssl + " req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Zeplo-Test-Authority -keyout " +
            folder_.Native("authority.key") + " -out " + authority_) &&
        sign("server", "DNS:localhost,IP:127.0.0.1") && sign("othername", "DNS:other.invalid") &&
        Run(openssl +
            " req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -addext "
            "subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
            Key("selfsigned") + " -out " + Cert("selfsigned"));
    if (!made) {
        reason = "openssl could not make the test certificates";
        return false;
    }
    for (const char* kind : {"server", "othername", "selfsigned"}) {
        std::ofstream(Combined(kind)) << ReadFile(Cert(kind)) << ReadFile(Key(kind));
    }
    return true;
}

void TestCertificates::Trust() const {
    ::setenv("SSL_CERT_FILE", authority_.c_str(), 1);
}

bool TlsFileServer::Start(const TestCertificates& certificates, const std::string& kind,
                          std::string& reason) {
    int out = -1;
    // In its folder, since -WWW serves names relative to where it runs; "-accept 127.0.0.1:0" lets the
    // kernel choose a port, which it prints.
    const std::string command = "cd " + files_.Native() + " && exec " + kOpenssl +
                                " s_server -WWW -accept 127.0.0.1:0 -cert " + certificates.Cert(kind) +
                                " -key " + certificates.Key(kind);
    if (!server_.Start({"/bin/sh", "-c", command}, {}, &out, true)) {
        reason = "openssl s_server did not start";
        return false;
    }
    std::string printed;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for the line end after ACCEPT, not just the word, since a read may stop in the middle
    // of the port number. While ACCEPT is missing, the inner find gives npos and the outer one,
    // starting there, finds nothing either.
    while (printed.find('\n', printed.find("ACCEPT")) == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        pollfd entry{out, POLLIN, 0};
        // Short waits let the loop check its limit of 20 seconds even when nothing is printed.
        if (::poll(&entry, 1, 200) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t got = ::read(out, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        printed.append(buffer, static_cast<size_t>(got));
    }
    ::close(out);
    const size_t accept = printed.find("ACCEPT 127.0.0.1:");
    if (accept == std::string::npos) {
        reason = "openssl s_server printed no port: " + printed;
        return false;
    }
    port_ = static_cast<uint16_t>(std::stoi(printed.substr(accept + 17)));
    return true;
}

// The path is appended as it is, so it needs its leading slash. The host can be varied to match or
// miss the names in the certificate.
std::string TlsFileServer::Url(const std::string& path, const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_) + path;
}

} // namespace zeplo::test
