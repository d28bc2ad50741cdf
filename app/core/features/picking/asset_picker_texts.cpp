/*
 * Gives the photo picker its language and texts from the current locale, looking up a name under
 * "assetPicker." only when kTextNames lists it.
 */
#include "core/features/picking/asset_picker_texts.h"

#include <algorithm>

#include "core/i18n/app_locale.h"

namespace kestrow {

std::string TranslatedAssetPickerTextDelegate::languageCode() const {
  return std::string(kestrow::languageCode(_locales.currentLocale()));
}

std::string TranslatedAssetPickerTextDelegate::text(std::string_view name) const {
  if (std::find(kTextNames.begin(), kTextNames.end(), name) == kTextNames.end()) return {};
  return std::string(_locales.currentTranslations()->text("assetPicker." + std::string(name)));
}

}  // namespace kestrow
