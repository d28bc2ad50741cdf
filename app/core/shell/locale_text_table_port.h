/*
 * Adapts LocaleSettings to TextTablePort. The alias word lists and the combination text are read
 * from the current translations on every call, so a locale switch shows up at the next call. The
 * two locale setters pass straight through. The port keeps only a reference, so the LocaleSettings
 * must outlive it.
 */
#pragma once

#include "core/i18n/locale_settings.h"
#include "core/persistence/text_table_port.h"

namespace kestrow {

// The persistence side's view of the text tables: alias word lists of the current locale and the
// locale switch.
class LocaleTextTablePort final : public TextTablePort {
 public:
  explicit LocaleTextTablePort(LocaleSettings& locales) : _locales(locales) {}

  std::vector<std::string> aliasAdjectives() const override {
    return _locales.currentTranslations()->list("aliasGenerator.adjectives");
  }
  std::vector<std::string> aliasFruits() const override {
    return _locales.currentTranslations()->list("aliasGenerator.fruits");
  }
  // Fills the combination text's "adjective" and "fruit" placeholders with the given words.
  std::string aliasCombination(const std::string& adjective, const std::string& fruit) const override {
    return _locales.currentTranslations()->text("aliasGenerator.combination",
                                                {{"adjective", adjective}, {"fruit", fruit}});
  }
  // A tag counts as supported only when appLocaleForExactTag finds a locale for that exact tag;
  // the current locale plays no part.
  bool isSupportedLocaleTag(const std::string& tag) const override {
    return appLocaleForExactTag(tag).has_value();
  }
  void useDeviceLocale() override { _locales.useDeviceLocale(); }
  void setLocaleRaw(const std::string& tag) override { _locales.setLocaleRaw(tag); }

 private:
  LocaleSettings& _locales;
};

}  // namespace kestrow
