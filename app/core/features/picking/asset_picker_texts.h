#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/i18n/locale_settings.h"

namespace kestrow {

// The photo-library picker's texts from the application's own tables ("assetPicker" section), read
// at the moment the picker asks, so it follows a change of language.
class TranslatedAssetPickerTextDelegate {
 public:
  // The 23 texts the picker asks for, by the names it asks with.
  static constexpr std::array<std::string_view, 23> kTextNames{"confirm",
                                                               "emptyList",
                                                               "loadFailed",
                                                               "preview",
                                                               "select",
                                                               "unSupportedAssetType",
                                                               "unableToAccessAll",
                                                               "viewingLimitedAssetsTip",
                                                               "changeAccessibleLimitedAssets",
                                                               "accessAllTip",
                                                               "goToSystemSettings",
                                                               "accessLimitedAssets",
                                                               "accessiblePathName",
                                                               "sTypeAudioLabel",
                                                               "sTypeImageLabel",
                                                               "sTypeVideoLabel",
                                                               "sTypeOtherLabel",
                                                               "sActionPlayHint",
                                                               "sActionPreviewHint",
                                                               "sActionSelectHint",
                                                               "sActionSwitchPathLabel",
                                                               "sNameDurationLabel",
                                                               "sUnitAssetCountLabel"};

  explicit TranslatedAssetPickerTextDelegate(const LocaleSettings& locales) : _locales(locales) {}

  // The current locale's language ("en", "zh").
  std::string languageCode() const;
  // The text the picker asks for by `name` (one of kTextNames); an unknown name answers the empty text.
  std::string text(std::string_view name) const;

 private:
  const LocaleSettings& _locales;
};

}  // namespace kestrow
