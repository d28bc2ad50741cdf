#include "core/persistence/locale_settings_text_tables.h"

namespace kestrow {

std::vector<std::string> LocaleSettingsTextTables::aliasAdjectives() const {
  return _settings->currentTranslations()->list("aliasGenerator.adjectives");
}

std::vector<std::string> LocaleSettingsTextTables::aliasFruits() const {
  return _settings->currentTranslations()->list("aliasGenerator.fruits");
}

std::string LocaleSettingsTextTables::aliasCombination(const std::string& adjective,
                                                       const std::string& fruit) const {
  // A stored name that peers see, not a line on screen: filled without the isolates that the
  // screens of a right-to-left language get.
  return TextTemplate::fill(_settings->currentTranslations()->text("aliasGenerator.combination"),
                            {{"adjective", adjective}, {"fruit", fruit}});
}

}  // namespace kestrow
