/*
 * Provides a fixed set of TLS identities shared by the test processes of a run. On the first call,
 * testIdentity loads the identity file as a JSON array. If the file is unreadable or holds the
 * wrong count, it generates fresh contexts and tries to store them for the next process. Each
 * entry becomes a TestIdentity holding credentials, the certificate hash and a curl public-key pin
 * derived from the certificate. writeTestIdentities generates and stores a set without loading
 * one.
 */
#include "support/test_identity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "core/net/security/tls_identity.h"
#include "support/temp_dir.h"

namespace kestrow::testing {

namespace {

// The pin curl checks: SHA-256 of the certificate's SubjectPublicKeyInfo, in base64.
std::string publicKeyPinOf(const std::string& certificatePem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())), &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                   &X509_free);
  if (!cert) throw std::runtime_error("test identity: unreadable certificate");
  unsigned char* spki = nullptr;
  // i2d_PUBKEY allocates the DER buffer and returns it through spki, which is freed once the
  // digest is taken.
  const int spkiLength = i2d_PUBKEY(X509_get0_pubkey(cert.get()), &spki);
  if (spkiLength <= 0) throw std::runtime_error("test identity: no public key");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(spki, static_cast<std::size_t>(spkiLength), digest, &digestLength, EVP_sha256(), nullptr);
  OPENSSL_free(spki);
  // A 32-byte SHA-256 digest encodes to 44 base64 characters plus a terminator, well inside 64.
  std::array<unsigned char, 64> base64{};
  const int base64Length = EVP_EncodeBlock(base64.data(), digest, static_cast<int>(digestLength));
  return "sha256//" + std::string(reinterpret_cast<const char*>(base64.data()), base64Length);
}

TestIdentity fromContext(StoredSecurityContext context) {
  TestIdentity identity;
  // The credentials and fingerprint are read from context before it is moved into the identity
  // below.
  identity.credentials = {context.privateKey, context.certificate};
  identity.fingerprint = context.certificateHash;
  identity.publicKeyPin = publicKeyPinOf(context.certificate);
  identity.context = std::move(context);
  return identity;
}

nlohmann::json generated() {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < testIdentityCount; ++i) {
    const auto context = generateSecurityContext();
    list.push_back({{"privateKey", context.privateKey},
                    {"publicKey", context.publicKey},
                    {"certificate", context.certificate},
                    {"certificateHash", context.certificateHash}});
  }
  return list;
}

// Written beside and renamed into place, so a reader never sees half a file.
void store(const std::string& file, const nlohmann::json& list) {
  const std::filesystem::path target(file);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  // The process id in the partial name keeps concurrent writers from sharing one temporary file.
  const auto partial = target.string() + "." + std::to_string(::getpid()) + ".part";
  std::ofstream(partial, std::ios::binary) << list.dump();
  std::filesystem::rename(partial, target);
}

std::vector<TestIdentity> load() {
  const std::string file = testIdentityFile();
  nlohmann::json list;
  try {
    list = nlohmann::json::parse(readFile(file));
  } catch (const std::exception&) {
    list = nullptr;
  }
  // A missing or malformed file becomes nullptr through the catch above. It therefore takes the
  // same regeneration path as a file with the wrong number of entries.
  if (!list.is_array() || list.size() != static_cast<std::size_t>(testIdentityCount)) {
    list = generated();
    try {
      store(file, list);
    } catch (const std::exception&) {
      // A read-only build folder: this process keeps its own.
    }
  }
  std::vector<TestIdentity> out;
  for (const auto& entry : list) {
    out.push_back(fromContext(
        {entry.at("privateKey").get<std::string>(), entry.at("publicKey").get<std::string>(),
         entry.at("certificate").get<std::string>(), entry.at("certificateHash").get<std::string>()}));
  }
  return out;
}

}  // namespace

const TestIdentity& testIdentity(int index) {
  // The file is read or generated only once per process, on the first call, and initialising a
  // function-local static is thread-safe.
  static const std::vector<TestIdentity> identities = load();
  // The range check comes after the static is initialised, so even a bad first index loads the
  // identities.
  if (index < 0 || index >= testIdentityCount) throw std::out_of_range("no such test identity");
  return identities[static_cast<std::size_t>(index)];
}

void writeTestIdentities(const std::string& file) {
  store(file, generated());
}

}  // namespace kestrow::testing
