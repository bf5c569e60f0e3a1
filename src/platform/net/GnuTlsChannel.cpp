// TLS client sessions with GnuTLS. Each session loads its own trust list: a station connects seldom,
// and a list read once would miss certificates the system or the user adds while the player runs.
#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstdlib>

#include "platform/net/TlsChannel.h"

namespace zeplo {
namespace {

bool IsNumericAddress(const std::string& host) {
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

class GnuTlsChannel final : public TlsChannel {
public:
    GnuTlsChannel() = default;
    ~GnuTlsChannel() override {
        if (session_ != nullptr) {
            gnutls_deinit(session_);
        }
        if (credentials_ != nullptr) {
            gnutls_certificate_free_credentials(credentials_);
        }
    }
    GnuTlsChannel(const GnuTlsChannel&) = delete;
    GnuTlsChannel& operator=(const GnuTlsChannel&) = delete;

    bool Open(int fd, const std::string& serverName, std::string& error) {
        serverName_ = serverName;
        if (gnutls_certificate_allocate_credentials(&credentials_) != GNUTLS_E_SUCCESS) {
            error = "TLS is not available";
            return false;
        }
        const char* file = std::getenv("SSL_CERT_FILE");
        const int loaded =
            file != nullptr && *file != 0
                ? gnutls_certificate_set_x509_trust_file(credentials_, file, GNUTLS_X509_FMT_PEM)
                : gnutls_certificate_set_x509_system_trust(credentials_);
        // Without a single trusted certificate no server could be verified: say so instead of
        // blaming every server.
        if (loaded <= 0) {
            error = file != nullptr && *file != 0 ? std::string("no certificates could be read from ") + file
                                                  : "the system's certificates could not be read";
            return false;
        }
        if (gnutls_init(&session_, GNUTLS_CLIENT | GNUTLS_NONBLOCK) != GNUTLS_E_SUCCESS ||
            gnutls_set_default_priority(session_) != GNUTLS_E_SUCCESS ||
            gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, credentials_) != GNUTLS_E_SUCCESS) {
            error = "no TLS session could be made";
            return false;
        }
        // A name is sent for the server to choose its certificate by; an address is never sent.
        if (!IsNumericAddress(serverName) &&
            gnutls_server_name_set(session_, GNUTLS_NAME_DNS, serverName.data(), serverName.size()) !=
                GNUTLS_E_SUCCESS) {
            error = "no TLS session could be made for " + serverName;
            return false;
        }
        // The chain and the host name are checked inside the handshake, which fails when either does.
        gnutls_session_set_verify_cert(session_, serverName_.c_str(), 0);
        gnutls_transport_set_int(session_, fd);
        return true;
    }

    TlsStep Handshake() override {
        const int result = gnutls_handshake(session_);
        if (result == GNUTLS_E_SUCCESS) {
            return TlsStep::Done;
        }
        if (result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED) {
            return gnutls_record_get_direction(session_) == 1 ? TlsStep::WantWrite : TlsStep::WantRead;
        }
        if (result == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
            error_ = "the certificate of " + serverName_ + " is not trusted: " + VerificationText();
        } else {
            error_ =
                std::string("the TLS handshake with ") + serverName_ + " failed: " + gnutls_strerror(result);
        }
        return TlsStep::Failed;
    }

    int64_t Receive(void* buffer, size_t capacity) override {
        const ssize_t got = gnutls_record_recv(session_, buffer, capacity);
        if (got >= 0) {
            return got;
        }
        if (got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED) {
            return -2;
        }
        // Most servers of plain HTTP/1.0 answers close the connection without a TLS goodbye: for a
        // stream that is its end, as it would be in the clear.
        if (got == GNUTLS_E_PREMATURE_TERMINATION) {
            return 0;
        }
        error_ = gnutls_strerror(static_cast<int>(got));
        return -1;
    }

    int64_t Send(const void* data, size_t size) override {
        const ssize_t sent = gnutls_record_send(session_, data, size);
        if (sent >= 0) {
            return sent;
        }
        if (sent == GNUTLS_E_AGAIN || sent == GNUTLS_E_INTERRUPTED) {
            return -2;
        }
        error_ = gnutls_strerror(static_cast<int>(sent));
        return -1;
    }

    bool HasPending() override { return gnutls_record_check_pending(session_) > 0; }

    void Close() override { gnutls_bye(session_, GNUTLS_SHUT_WR); }

    const std::string& Error() const override { return error_; }

private:
    std::string VerificationText() {
        const unsigned status = gnutls_session_get_verify_cert_status(session_);
        gnutls_datum_t text{};
        if (gnutls_certificate_verification_status_print(status, gnutls_certificate_type_get(session_), &text,
                                                         0) != GNUTLS_E_SUCCESS) {
            return "it could not be verified";
        }
        std::string out(reinterpret_cast<const char*>(text.data), text.size);
        gnutls_free(text.data);
        return out;
    }

    gnutls_certificate_credentials_t credentials_ = nullptr;
    gnutls_session_t session_ = nullptr;
    std::string serverName_;
    std::string error_;
};

} // namespace

std::unique_ptr<TlsChannel> CreateTlsChannel(int fd, const std::string& serverName, std::string& error) {
    auto channel = std::make_unique<GnuTlsChannel>();
    if (!channel->Open(fd, serverName, error)) {
        return nullptr;
    }
    return channel;
}

} // namespace zeplo
