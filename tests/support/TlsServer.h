#pragma once
// A TLS server for tests of the HTTP client: `openssl s_server` on 127.0.0.1 with a certificate
// made afresh for 127.0.0.1 and signed by itself, so a client that trusts only the system's
// authorities refuses it, and one given CertFile() as its authority accepts it.
//
//   Www:   every GET is answered with openssl's own status page (200).
//   Reply: the bytes given are sent, as they are, to the first connection (e.g. a redirect).
//
// The server goes with the object. Needs the `openssl` program.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/TempDir.h"

namespace Testing {

class TlsServer {
  public:
    enum class Mode { Www, Reply };

    explicit TlsServer(Mode mode, std::string reply = {});
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // Empty when the server is listening; otherwise why it is not.
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    // "https://127.0.0.1:<port>" followed by path.
    std::string Url(std::string_view path) const;
    std::filesystem::path CertFile() const { return dir_.path() / "cert.pem"; }

  private:
    TempDir dir_;
    std::string error_;
    int port_ = 0;
    pid_t pid_ = -1;
    int input_ = -1;  // the server's standard input, kept open: its end would stop the server
};

}  // namespace Testing
