#pragma once
#include <cstdint>
#include <string>

#include "platform/files/TempFolder.h"
#include "support/DbusTestBus.h"

namespace zeplo::test {

// Certificates made by openssl for one test: a certificate authority of the test's own, a server
// certificate it signed for localhost and 127.0.0.1, one it signed for another name, and a self-signed
// one nobody trusts. Trust() points SSL_CERT_FILE at the authority, so only it is trusted.
class TestCertificates {
public:
    bool Make(std::string& reason);
    void Trust() const;
    const std::string& Authority() const { return authority_; }
    std::string Cert(const std::string& kind) const { return folder_.Native(kind + ".crt"); }
    std::string Key(const std::string& kind) const { return folder_.Native(kind + ".key"); }
    // Certificate and key in one file, as icecast2 takes them.
    std::string Combined(const std::string& kind) const { return folder_.Native(kind + ".pem"); }

private:
    TempFolder folder_;
    std::string authority_;
};

// openssl s_server on 127.0.0.1 at a port the kernel chose, answering each "GET /name" over TLS with
// the file of that name in its folder (a "200 ok" in plain HTTP/1.0, then the bytes, then the close).
class TlsFileServer {
public:
    // kind: the certificate TestCertificates made ("server", "othername", "selfsigned").
    bool Start(const TestCertificates& certificates, const std::string& kind, std::string& reason);
    std::string File(const std::string& name) const { return files_.Native(name); }
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;
    uint16_t Port() const { return port_; }

private:
    TempFolder files_;
    ChildProcess server_;
    uint16_t port_ = 0;
};

} // namespace zeplo::test
