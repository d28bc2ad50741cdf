#pragma once

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/persistence/memory_credential_store.h"
#include "core/persistence/persistence_service.h"
#include "support/temp_dir.h"

namespace kestrow::testing {

// Text tables with two tiny word lists in the English style.
class FakeTextTables : public TextTablePort {
 public:
  std::vector<std::string> aliasAdjectives() const override { return {"Blue", "Quiet"}; }
  std::vector<std::string> aliasFruits() const override { return {"Kiwi", "Plum"}; }
  std::string aliasCombination(const std::string& adjective, const std::string& fruit) const override {
    return adjective + " " + fruit;
  }
  void useDeviceLocale() override { calls.push_back("device"); }
  void setLocaleRaw(const std::string& tag) override { calls.push_back("raw:" + tag); }

  std::vector<std::string> calls;
};

inline bool isAlias(const std::string& alias) {
  return std::regex_match(alias, std::regex("(Blue|Quiet) (Kiwi|Plum)"));
}

inline bool isUuidV4(const std::string& text) {
  return std::regex_match(text,
                          std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
}

// A temporary installation: executable, config and data directories, an in-memory credential store
// and a cheap stand-in identity (real key generation has tests of its own).
class PersistenceFixture {
 public:
  PersistenceFixture() {
    paths.executableDir = dir / "bin";
    paths.configDir = dir / "config" / "kestrow";
    paths.dataDir = dir / "data" / "kestrow";
    std::filesystem::create_directories(paths.executableDir);
  }

  PersistenceOptions options() {
    PersistenceOptions o;
    o.paths = paths;
    o.credentials = credentials;
    o.texts = texts;
    o.supportsDynamicColors = supportsDynamicColors;
    o.enableAutoStart = [this](bool hidden) {
      autoStartCalls.push_back(hidden);
      return autoStartWorks;
    };
    o.generateSecurityContext = [this] {
      ++identitiesGenerated;
      return StoredSecurityContext{
          "-----BEGIN RSA PRIVATE KEY-----\nsecret-key\n-----END RSA PRIVATE KEY-----\n",
          "-----BEGIN RSA PUBLIC KEY-----\npub\n-----END RSA PUBLIC KEY-----\n",
          "-----BEGIN CERTIFICATE-----\ncert\n-----END CERTIFICATE-----",
          "AB" + std::to_string(identitiesGenerated)};
    };
    o.clock = &clock;
    return o;
  }

  std::shared_ptr<PersistenceService> start() { return PersistenceService::initialize(options()); }

  std::filesystem::path portableFile() const { return paths.executableDir / StoragePaths::portableFileName; }
  std::filesystem::path preferenceFile() const { return paths.configDir / StoragePaths::preferenceFileName; }

  TempDir dir;
  StoragePaths paths;
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
  std::shared_ptr<FakeTextTables> texts = std::make_shared<FakeTextTables>();
  bool supportsDynamicColors = false;
  std::vector<bool> autoStartCalls;
  bool autoStartWorks = true;  // what switching the log-in item on answers
  int identitiesGenerated = 0;
  FakeClock clock;
};

}  // namespace kestrow::testing
