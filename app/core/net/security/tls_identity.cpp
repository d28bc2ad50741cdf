/*
 * Creates this installation's identity: a fresh RSA key, a self-signed certificate over a fixed
 * name, both as PEM text, and the certificate's SHA-256 fingerprint. generate runs these steps in
 * order and hashes the PEM it has just written through the same parser calculateHashOfCertificate
 * applies to stored certificates, so a stored hash and a recomputed one agree. OpenSSL objects are
 * held by the unique_ptr aliases, and failures throw with OpenSSL's queued text.
 */
#include "core/net/security/tls_identity.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "core/net/security/openssl_handles.h"

namespace kestrow {
namespace {

// The characters an ASN.1 PrintableString may hold; anything else is written as UTF8String.
bool isPrintableString(const std::string& text) {
  // An empty value passes all_of trivially, so the name's empty attributes are written as
  // PrintableString, as is the common name.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view(" '()+,-./:=?").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

void addNameEntry(X509_NAME* name, int nid, const std::string& value) {
  const int type = isPrintableString(value) ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING;
  // Built from the raw type rather than through OpenSSL's string table: the table insists on two
  // letters for the country, and this identity carries the attribute with an empty value.
  X509NameEntryPtr entry(X509_NAME_ENTRY_create_by_NID(nullptr, nid, type,
                                                       reinterpret_cast<const unsigned char*>(value.data()),
                                                       static_cast<int>(value.size())));
  // The name adds a copy of the entry, so the unique_ptr still frees the one built here.
  if (!entry || X509_NAME_add_entry(name, entry.get(), -1, 0) != 1) {
    throwOpenSslError("Cannot build the certificate name");
  }
}

X509NamePtr distinguishedName() {
  X509NamePtr name(X509_NAME_new());
  if (!name) throwOpenSslError("Cannot build the certificate name");
  // Entry order is part of the certificate's bytes, and so of its fingerprint: the common name
  // first, then the five empty attributes.
  addNameEntry(name.get(), NID_commonName, TlsIdentity::commonName);
  for (int nid : {NID_organizationName, NID_organizationalUnitName, NID_localityName, NID_stateOrProvinceName,
                  NID_countryName}) {
    addNameEntry(name.get(), nid, "");
  }
  return name;
}

EvpPkeyPtr generateRsaKey() {
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), TlsIdentity::keyBits) != 1) {
    throwOpenSslError("Cannot prepare the RSA key generation");
  }
  // 65537 is OpenSSL's default exponent; set explicitly because the identity depends on it.
  unsigned int exponent = RSA_F4;
  OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_RSA_E, &exponent),
                         OSSL_PARAM_construct_end()};
  if (EVP_PKEY_CTX_set_params(ctx.get(), params) != 1) throwOpenSslError("Cannot set the RSA exponent");
  EVP_PKEY* raw = nullptr;
  // On success raw is a new key, and its ownership passes to the returned pointer.
  if (EVP_PKEY_generate(ctx.get(), &raw) != 1) throwOpenSslError("Cannot generate the RSA key");
  return EvpPkeyPtr(raw);
}

X509Ptr selfSignedCertificate(EVP_PKEY* key, std::time_t from) {
  X509Ptr cert(X509_new());
  if (!cert) throwOpenSslError("Cannot create the certificate");
  const auto name = distinguishedName();
  // Subject and issuer are the same name, and the key signs its own certificate, with serial 1,
  // valid from `from` until validDays later; ASN1_TIME_set and ASN1_TIME_adj return pointers,
  // hence the ! tests.
  if (X509_set_version(cert.get(), X509_VERSION_3) != 1 ||
      ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) != 1 ||
      X509_set_subject_name(cert.get(), name.get()) != 1 ||
      X509_set_issuer_name(cert.get(), name.get()) != 1 ||
      !ASN1_TIME_set(X509_getm_notBefore(cert.get()), from) ||
      !ASN1_TIME_adj(X509_getm_notAfter(cert.get()), from, TlsIdentity::validDays, 0) ||
      X509_set_pubkey(cert.get(), key) != 1) {
    throwOpenSslError("Cannot fill the certificate");
  }
  if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) throwOpenSslError("Cannot sign the certificate");
  return cert;
}

std::string encodeKey(EVP_PKEY* key, int selection, const char* what) {
  // The "type-specific" structure gives RSA's own PKCS#1 layout; the selection picks the key pair
  // or the public half alone.
  OsslEncoderCtxPtr ctx(OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", "type-specific", nullptr));
  unsigned char* data = nullptr;
  std::size_t length = 0;
  if (!ctx || OSSL_ENCODER_to_data(ctx.get(), &data, &length) != 1) {
    throwOpenSslError(std::string("Cannot encode the ") + what);
  }
  std::string pem(reinterpret_cast<const char*>(data), length);
  OPENSSL_free(data);
  return pem;
}

std::string certificatePem(X509* cert) {
  const int derLength = i2d_X509(cert, nullptr);
  if (derLength <= 0) throwOpenSslError("Cannot encode the certificate");
  std::vector<unsigned char> der(static_cast<std::size_t>(derLength));
  unsigned char* out = der.data();
  i2d_X509(cert, &out);

  // Room for EVP_EncodeBlock's output plus the NUL it writes: 1000 DER bytes need 4 * 334 = 1336
  // characters and one more; written excludes the NUL, so the resize drops it.
  std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), der.data(),
                                      static_cast<int>(der.size()));
  base64.resize(static_cast<std::size_t>(written));

  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  // The base64 text is cut into 64-character lines joined by CR LF, while the armour lines end in
  // LF alone; 1336 characters give twenty full lines and one of 56.
  for (std::size_t i = 0; i < base64.size(); i += 64) {
    if (i > 0) pem += "\r\n";
    pem += base64.substr(i, 64);
  }
  pem += "\n-----END CERTIFICATE-----";
  return pem;
}

std::vector<unsigned char> decodeBase64(const std::string& text) {
  EvpEncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
  if (!ctx) throwOpenSslError("Cannot decode base64");
  // Every 4 characters yield at most 3 bytes, with slack for the final call: 1336 characters allow
  // 1005 bytes.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  EVP_DecodeInit(ctx.get());
  int length = 0;
  int tail = 0;
  if (EVP_DecodeUpdate(ctx.get(), bytes.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<int>(text.size())) < 0 ||
      EVP_DecodeFinal(ctx.get(), bytes.data() + length, &tail) != 1) {
    throw std::invalid_argument("The certificate is not base64 text");
  }
  bytes.resize(static_cast<std::size_t>(length + tail));
  return bytes;
}

}  // namespace

TlsIdentity TlsIdentity::generate(const Clock& clock) {
  auto key = generateRsaKey();
  auto cert = selfSignedCertificate(key.get(), std::chrono::system_clock::to_time_t(clock.now()));

  TlsIdentity identity;
  identity.certificate = certificatePem(cert.get());
  identity.certificateHash = calculateHashOfCertificate(identity.certificate);
  identity.privateKey = encodeKey(key.get(), OSSL_KEYMGMT_SELECT_KEYPAIR, "private key");
  identity.publicKey = encodeKey(key.get(), OSSL_KEYMGMT_SELECT_PUBLIC_KEY, "public key");
  return identity;
}

std::string TlsIdentity::calculateHashOfCertificate(const std::string& certificatePem) {
  std::string body;
  std::size_t start = 0;
  // Using <= lets a last line with no newline be read: when find fails, end is the size, and start
  // moves past it, which ends the loop.
  while (start <= certificatePem.size()) {
    std::size_t end = certificatePem.find('\n', start);
    if (end == std::string::npos) end = certificatePem.size();
    std::string line = certificatePem.substr(start, end - start);
    // The CR is stripped so that CR LF and LF texts give the same body, and lines starting with
    // "---" (the armour) are dropped; the remaining lines are joined with no separator.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.rfind("---", 0) != 0) body += line;
    start = end + 1;
  }
  if (body.empty()) throw std::invalid_argument("The certificate holds no base64 text");

  const auto der = decodeBase64(body);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestLength = 0;
  if (EVP_Digest(der.data(), der.size(), digest.data(), &digestLength, EVP_sha256(), nullptr) != 1) {
    throwOpenSslError("Cannot hash the certificate");
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string hash;
  hash.reserve(digestLength * 2);
  for (unsigned int i = 0; i < digestLength; ++i) {
    hash += hex[digest[i] >> 4];
    hash += hex[digest[i] & 0x0F];
  }
  return hash;
}

}  // namespace kestrow
