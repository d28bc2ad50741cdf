#include "core/net/security/tls_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and answers its standard output; a failing command fails the test.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

std::string trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class TlsIdentityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new fs::path(fs::temp_directory_path() / ("kestrow-tls-" + std::to_string(::getpid())));
    fs::create_directories(*dir);
    clock = new FakeClock();  // 2023-11-14 22:13:20 UTC
    identity = new TlsIdentity(TlsIdentity::generate(*clock));
    write("cert.pem", identity->certificate);
    write("key.pem", identity->privateKey);
    write("pub.pem", identity->publicKey);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir);
    delete identity;
    delete clock;
    delete dir;
  }
  static void write(const std::string& name, const std::string& text) { std::ofstream(*dir / name) << text; }
  static std::string path(const std::string& name) { return (*dir / name).string(); }

  static fs::path* dir;
  static FakeClock* clock;
  static TlsIdentity* identity;
};

fs::path* TlsIdentityTest::dir = nullptr;
FakeClock* TlsIdentityTest::clock = nullptr;
TlsIdentity* TlsIdentityTest::identity = nullptr;

TEST_F(TlsIdentityTest, openssl_reads_a_self_signed_v3_certificate_named_kestrow_user) {
  const auto text = run("openssl x509 -noout -text -in " + path("cert.pem"));
  EXPECT_NE(text.find("Version: 3 (0x2)"), std::string::npos) << text;
  EXPECT_NE(text.find("Serial Number: 1 (0x1)"), std::string::npos) << text;
  EXPECT_NE(text.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos) << text;
  EXPECT_NE(text.find("Public-Key: (2048 bit)"), std::string::npos) << text;
  EXPECT_NE(text.find("Exponent: 65537 (0x10001)"), std::string::npos) << text;
  EXPECT_EQ(text.find("X509v3 extensions"), std::string::npos) << "the certificate carries no extensions";

  const auto subject = trim(run("openssl x509 -noout -subject -nameopt RFC2253 -in " + path("cert.pem")));
  const auto issuer = trim(run("openssl x509 -noout -issuer -nameopt RFC2253 -in " + path("cert.pem")));
  // RFC 2253 lists the attributes last first: C, S, L, OU, O, CN, all but CN empty.
  EXPECT_EQ(subject, "subject=C=,ST=,L=,OU=,O=,CN=Kestrow User");
  EXPECT_EQ(issuer, "issuer=C=,ST=,L=,OU=,O=,CN=Kestrow User");
  const auto asn1 = run("openssl asn1parse -in " + path("cert.pem"));
  EXPECT_NE(asn1.find("PRINTABLESTRING   :Kestrow User"), std::string::npos) << asn1;
  // The self-signature verifies against the certificate's own key.
  EXPECT_NE(
      run("openssl verify -CAfile " + path("cert.pem") + " -check_ss_sig " + path("cert.pem")).find("OK"),
      std::string::npos);
}

TEST_F(TlsIdentityTest, certificate_is_valid_for_3650_days_from_generation) {
  const auto dates = run("openssl x509 -noout -startdate -enddate -in " + path("cert.pem"));
  EXPECT_EQ(dates, "notBefore=Nov 14 22:13:20 2023 GMT\nnotAfter=Nov 11 22:13:20 2033 GMT\n");
  // Both as UTCTime.
  const auto asn1 = run("openssl asn1parse -in " + path("cert.pem"));
  EXPECT_NE(asn1.find("UTCTIME           :231114221320Z"), std::string::npos) << asn1;
  EXPECT_NE(asn1.find("UTCTIME           :331111221320Z"), std::string::npos) << asn1;
}

TEST_F(TlsIdentityTest, fingerprint_is_the_upper_case_sha256_of_the_der_certificate) {
  auto sum = run("openssl x509 -outform der -in " + path("cert.pem") + " | sha256sum");
  sum = sum.substr(0, 64);
  std::transform(sum.begin(), sum.end(), sum.begin(), ::toupper);
  EXPECT_EQ(identity->certificateHash, sum);
  EXPECT_TRUE(std::regex_match(identity->certificateHash, std::regex("[0-9A-F]{64}")));
}

TEST_F(TlsIdentityTest, keys_are_pkcs1_pem_blocks_of_the_certified_key) {
  EXPECT_EQ(identity->privateKey.rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
  EXPECT_EQ(identity->publicKey.rfind("-----BEGIN RSA PUBLIC KEY-----\n", 0), 0u);
  EXPECT_NE(run("openssl rsa -check -noout -in " + path("key.pem")).find("RSA key ok"), std::string::npos);

  const auto certModulus = run("openssl x509 -noout -modulus -in " + path("cert.pem"));
  const auto keyModulus = run("openssl rsa -noout -modulus -in " + path("key.pem"));
  const auto pubModulus = run("openssl rsa -noout -modulus -RSAPublicKey_in -in " + path("pub.pem"));
  EXPECT_EQ(keyModulus, certModulus);
  EXPECT_EQ(pubModulus, certModulus);
}

TEST_F(TlsIdentityTest, certificate_pem_has_64_character_lines_joined_by_crlf) {
  const auto& pem = identity->certificate;
  EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
  EXPECT_EQ(pem.substr(pem.size() - 26), "\n-----END CERTIFICATE-----");
  const auto body = pem.substr(28, pem.size() - 28 - 26);
  std::size_t start = 0;
  while (true) {
    const auto end = body.find("\r\n", start);
    const auto line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) {
      EXPECT_LE(line.size(), 64u);
      break;
    }
    EXPECT_EQ(line.size(), 64u);
    start = end + 2;
  }
}

TEST_F(TlsIdentityTest, fingerprint_ignores_line_endings) {
  std::string lf = identity->certificate;
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(TlsIdentity::calculateHashOfCertificate(lf), identity->certificateHash);
  EXPECT_EQ(TlsIdentity::calculateHashOfCertificate(crlf + "\n"), identity->certificateHash);
}

TEST(TlsIdentityHash, text_that_is_not_a_certificate_is_refused_with_an_error) {
  for (const std::string bad :
       {"", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----", "not base64 at all!"}) {
    EXPECT_THROW(TlsIdentity::calculateHashOfCertificate(bad), std::invalid_argument) << bad;
  }
}

TEST(TlsIdentityGeneration, two_generations_give_two_identities) {
  const auto a = TlsIdentity::generate();
  const auto b = TlsIdentity::generate();
  EXPECT_NE(a.certificateHash, b.certificateHash);
  EXPECT_NE(a.privateKey, b.privateKey);
}

}  // namespace
}  // namespace kestrow
