#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace stats::testing {

// A server certificate and its key, PEM files.
struct ServerCertificate {
  std::string certificate, key;
};

// A throwaway certificate authority, made with Debian's openssl command at run time in a folder
// of the test's own (no key is ever committed), and the server certificates it signs: for the
// tests that speak TLS to receivers of their own. Valid for two days from its making; EC P-256
// keys, which are quick to make and pass OpenSSL's default security level.
class TestAuthority {
 public:
  // Makes the authority as `name`.pem and `name`-key.pem in `folder` (created when needed).
  TestAuthority(std::filesystem::path folder, std::string name);

  // Whether openssl made it; a test stops when not.
  bool Made() const { return made_; }
  // The PEM file of the authority's certificate: what a client is told to trust.
  const std::string& Certificate() const { return certificate_; }

  // A certificate for `subjectAltName` ("IP:127.0.0.1,DNS:localhost"), for TLS servers only,
  // signed by this authority, as `name`.pem and `name`-key.pem beside it; nullopt when openssl
  // failed.
  std::optional<ServerCertificate> Issue(const std::string& name,
                                         const std::string& subjectAltName) const;

 private:
  std::filesystem::path folder_;
  std::string certificate_, key_;
  bool made_ = false;
};

}  // namespace stats::testing
