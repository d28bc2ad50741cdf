#include "test_support.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

namespace kestrow::test {

namespace {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::string hexUpper(const unsigned char* data, unsigned int length) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex[data[i] >> 4]);
    out.push_back(hex[data[i] & 0xF]);
  }
  return out;
}

}  // namespace

TestIdentity makeTestIdentity() {
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_RSA_gen(2048));
  if (!key) throw std::runtime_error("RSA generation failed");
  Owned<X509, X509_free> cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Kestrow Test"),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("signing failed");

  TestIdentity identity;
  Owned<BIO, BIO_free_all> keyBio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  identity.credentials.privateKeyPem = bioText(keyBio.get());
  Owned<BIO, BIO_free_all> certBio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(certBio.get(), cert.get());
  identity.credentials.certificatePem = bioText(certBio.get());

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  X509_digest(cert.get(), EVP_sha256(), digest, &digestLength);
  identity.fingerprint = hexUpper(digest, digestLength);

  unsigned char* spki = nullptr;
  const int spkiLength = i2d_PUBKEY(key.get(), &spki);
  unsigned char spkiDigest[EVP_MAX_MD_SIZE];
  unsigned int spkiDigestLength = 0;
  EVP_Digest(spki, static_cast<std::size_t>(spkiLength), spkiDigest, &spkiDigestLength, EVP_sha256(),
             nullptr);
  OPENSSL_free(spki);
  std::array<unsigned char, 64> base64{};
  const int base64Length = EVP_EncodeBlock(base64.data(), spkiDigest, static_cast<int>(spkiDigestLength));
  identity.publicKeyPin = "sha256//" + std::string(reinterpret_cast<char*>(base64.data()), base64Length);
  return identity;
}

const TestIdentity& sharedIdentity() {
  static const TestIdentity identity = makeTestIdentity();
  return identity;
}

const TestIdentity& otherIdentity() {
  static const TestIdentity identity = makeTestIdentity();
  return identity;
}

TempDir::TempDir() {
  std::random_device random;
  _path = std::filesystem::temp_directory_path() /
          ("kestrow-net-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string rawExchange(int port, const std::string& request, std::chrono::milliseconds timeout) {
  namespace asio = boost::asio;
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  asio::write(socket, asio::buffer(request));
  std::string response;
  std::array<char, 4096> buffer;
  std::function<void()> readMore = [&] {
    socket.async_read_some(asio::buffer(buffer), [&](boost::system::error_code ec, std::size_t n) {
      response.append(buffer.data(), n);
      if (!ec) readMore();
    });
  };
  readMore();
  context.run_for(timeout);
  return response;
}

}  // namespace kestrow::test
