/*
 * Converts one advertising slot to and from JSON under the same eight keys. fromJson reads each
 * key through StrictJsonFields labelled "AdvInfo", as an integer or as text to match the field's
 * type.
 */
#include "core/persistence/adv_info.h"

#include "core/persistence/strict_json_fields.h"

namespace kestrow {

nlohmann::ordered_json AdvInfo::toJson() const {
  // ordered_json keeps the keys in this order when written out.
  return {{"productId", productId},
          {"advType", advType},
          {"advPosition", advPosition},
          {"advClientID", advClientID},
          {"appID", appID},
          {"advPlat", advPlat},
          {"postitionRemark", postitionRemark},
          {"appPlatform", appPlatform}};
}

AdvInfo AdvInfo::fromJson(const nlohmann::ordered_json& json) {
  const StrictJsonFields f(json, "AdvInfo");
  AdvInfo ad;
  ad.productId = f.integer("productId");
  ad.advType = f.text("advType");
  ad.advPosition = f.integer("advPosition");
  ad.advClientID = f.text("advClientID");
  ad.appID = f.integer("appID");
  ad.advPlat = f.text("advPlat");
  ad.postitionRemark = f.text("postitionRemark");
  ad.appPlatform = f.text("appPlatform");
  return ad;
}

}  // namespace kestrow
