#include "maker_test_support.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace kestrow::testing {
namespace {

// Serializes `object` through the `write` callback into an in-memory BIO. It copies the bytes out
// before the BIO is freed, because `data` points into the BIO's own buffer. Any write result other
// than 1 throws instead of returning partial text.
std::string pemOf(int (*write)(BIO*, void*), void* object) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (write(bio.get(), object) != 1) throw std::runtime_error("PEM write failed");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

void addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error("extension refused");
  // X509_add_ext stores its own copy, so the local extension is freed right after.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

}  // namespace

TlsCredentials loopbackCertificate() {
  // A function-local static is initialized once, even with concurrent callers, so every test gets
  // the same key and certificate. If the lambda throws, a later call tries again.
  static const TlsCredentials made = [] {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate) throw std::runtime_error("no key");
    // The value 2 selects X.509 v3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from an hour in the past, so small clock differences do not make the certificate not
    // yet valid, until thirty days ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600L * 24 * 30);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("maker stand-in"), -1, -1, 0);
    // Issuer equals subject, and with CA:TRUE below the certificate can act as its own trusted
    // root.
    X509_set_issuer_name(certificate.get(), name);
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    // The IP subject alternative name is what lets a client that checks the host accept a
    // connection to 127.0.0.1.
    addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1");
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0) throw std::runtime_error("sign failed");
    TlsCredentials credentials;
    credentials.privateKeyPem = pemOf(
        [](BIO* bio, void* k) {
          // Writes the key as unencrypted PEM, because the cipher and passphrase arguments are
          // null.
          return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr,
                                          nullptr);
        },
        key.get());
    credentials.certificatePem = pemOf(
        [](BIO* bio, void* c) { return PEM_write_bio_X509(bio, static_cast<X509*>(c)); }, certificate.get());
    return credentials;
  }();
  return made;
}

ConfigInfo appConfigInfo(const CurrentUserSource& user) {
  ConfigInfo info;
  info.productId = 2000;
  info.appName = "Kestrow";
  info.packageName = "com.corvane.brantel";
  info.versionName = "1.0.0";
  info.versionCode = 100;
  info.channelId = 292027;
  info.channelName = "292027";
  info.deviceId = "DEVICE-1";
  info.platform = "MacOS";
  // The user code is read once, when the info is built. With no current user it is the empty
  // string.
  const auto current = user.currentUser();
  info.userCode = current ? current->userCode : "";
  info.uploadInterval = 100;
  return info;
}

BackendRig::BackendRig(standin::MakerStandin::Options standinOptions, CertificateTrust trust)
    : standin(std::move(standinOptions)),
      base(MakerTransportDeps{.config = config,
                              .isNetConnected = [this] { return online.load(); },
                              .showToast = [this](const std::string& t) { output.toast(t); },
                              .debugLine = [this](const std::string& l) { output.line(l); },
                              .clock = clock,
                              .trust = std::move(trust)}),
      api(
          base, user, [this] { return online.load(); }, standin.baseUrl()) {
  // initWithUrl takes a factory, so each call builds the config from whichever user is set at that
  // moment.
  base.initWithUrl([this] { return appConfigInfo(user); }, standin.baseUrl());
  loop.start();
}

BackendRig::~BackendRig() {
  loop.stop();
}

}  // namespace kestrow::testing
