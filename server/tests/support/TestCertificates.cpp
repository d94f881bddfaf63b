/*
 * Makes a certificate authority and signs server certificates with it by running openssl through
 * the shell. The constructor keeps the outcome in made_, and Issue gives up at once when that is
 * false, since it signs with the authority's files. Names and paths go between single quotes
 * unescaped, so they must not contain one.
 */
#include "TestCertificates.h"

#include <cstdlib>
#include <fstream>
#include <utility>

namespace stats::testing {

namespace {

// Runs an openssl command line; its chatter goes to `folder`/openssl.log for a failing test to
// show.
bool Openssl(const std::filesystem::path& folder, const std::string& arguments) {
  // Appending keeps the output of earlier commands in the log.
  const std::string command =
      "openssl " + arguments + " >>'" + (folder / "openssl.log").string() + "' 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// With -nodes the key is written unencrypted, so no command waits for a passphrase.
const char* const NewKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

}  // namespace

TestAuthority::TestAuthority(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)) {
  // The folder must exist before the first command, whose log is already opened in it.
  std::filesystem::create_directories(folder_);
  certificate_ = (folder_ / (name + ".pem")).string();
  key_ = (folder_ / (name + "-key.pem")).string();
  made_ = Openssl(folder_, std::string("req -x509 ") + NewKey + " -days 2 -subj '/CN=" + name +
                               " test authority' -addext basicConstraints=critical,CA:TRUE"
                               " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
                               Quoted(key_) + " -out " + Quoted(certificate_));
}

// `name` must differ from the authority's own, or the new files would replace its certificate and
// key.
std::optional<ServerCertificate> TestAuthority::Issue(const std::string& name,
                                                      const std::string& subjectAltName) const {
  if (!made_) return std::nullopt;
  ServerCertificate issued{(folder_ / (name + ".pem")).string(),
                           (folder_ / (name + "-key.pem")).string()};
  const std::filesystem::path request = folder_ / (name + ".csr");
  const std::filesystem::path extensions = folder_ / (name + ".ext");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // openssl reads it.
  std::ofstream(extensions) << "subjectAltName=" << subjectAltName
                            << "\nbasicConstraints=critical,CA:FALSE"
                               "\nkeyUsage=critical,digitalSignature"
                               "\nextendedKeyUsage=serverAuth\n";
  // Signing needs the request, so it runs only when the first command succeeded.
  const bool made =
      Openssl(folder_, std::string("req -new ") + NewKey + " -subj '/CN=" + name + "' -keyout " +
                           Quoted(issued.key) + " -out " + Quoted(request)) &&
      Openssl(folder_, "x509 -req -in " + Quoted(request) + " -CA " + Quoted(certificate_) +
                           " -CAkey " + Quoted(key_) + " -CAcreateserial -days 2 -extfile " +
                           Quoted(extensions) + " -out " + Quoted(issued.certificate));
  if (!made) return std::nullopt;
  return issued;
}

}  // namespace stats::testing
