/*
 * Adapts the process's LocaleSettings to the TextTablePort that persistence uses: locale changes
 * are forwarded to it, and the alias word lists and combination template are read through it.
 */
#pragma once

#include <memory>

#include "core/i18n/locale_settings.h"
#include "core/persistence/text_table_port.h"

namespace kestrow {

// The text tables as persistence sees them, over the process's LocaleSettings.
class LocaleSettingsTextTables : public TextTablePort {
 public:
  // Shares ownership of the settings, so the adapter keeps them alive for as long as it exists.
  explicit LocaleSettingsTextTables(std::shared_ptr<LocaleSettings> settings)
      : _settings(std::move(settings)) {}

  std::vector<std::string> aliasAdjectives() const override;
  std::vector<std::string> aliasFruits() const override;
  std::string aliasCombination(const std::string& adjective, const std::string& fruit) const override;
  void useDeviceLocale() override { _settings->useDeviceLocale(); }
  void setLocaleRaw(const std::string& tag) override { _settings->setLocaleRaw(tag); }

 private:
  std::shared_ptr<LocaleSettings> _settings;
};

}  // namespace kestrow
