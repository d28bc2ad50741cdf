/*
 * Reads and writes FileDto JSON and maps received "fileType" text onto FileType. Decoding is
 * strict: required members must be present, non-null and of the right JSON kind, and each failure
 * throws DecodeError. The one exception is metadata, which is dropped when it is malformed.
 * Encoding writes a MIME type derived from the file name unless the file is legacy.
 */
#include "core/model/file_dto.h"

#include <array>
#include <limits>

#include "core/model/mime_table.h"

namespace kestrow {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Absent and null members both count as missing.
const Json& requiredMember(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) throw DecodeError(missingParameter(key));
  return *found;
}

std::string requiredText(const Json& json, const char* key) {
  const Json& value = requiredMember(json, key);
  if (!value.is_string()) throw DecodeError(key, "must be text");
  return value.get<std::string>();
}

// Absent or null gives none; any other kind that is not text throws.
std::optional<std::string> optionalText(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw DecodeError(key, "must be text or null");
  return found->get<std::string>();
}

}  // namespace

std::string FileDto::lookupMime() const {
  return MimeTable::lookup(fileName).value_or("application/octet-stream");
}

// A slash marks a MIME type; without one the text is read as a FileType name, and unknown names
// give other. For example "image/png" gives image, "pdf" gives pdf and "application/octet-stream"
// gives other.
FileType fileTypeFromWire(std::string_view text) {
  if (text.find('/') == std::string_view::npos) return enumFromNameOr(text, FileType::other);
  if (startsWith(text, "image/")) return FileType::image;
  if (startsWith(text, "video/") || text == "application/x-shockwave-flash") return FileType::video;
  if (text == "application/pdf") return FileType::pdf;
  if (startsWith(text, "text/")) return FileType::text;
  if (text == "application/vnd.android.package-archive") return FileType::apk;
  if (text == "application/vnd.openxmlformats-officedocument.wordprocessingml.document" ||
      text == "application/msword") {
    return FileType::word;
  }
  if (text == "application/vnd.ms-excel" ||
      text == "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet") {
    return FileType::xls;
  }
  if (text == "application/vnd.ms-powerpoint" ||
      text == "application/vnd.openxmlformats-officedocument.presentationml.presentation") {
    return FileType::ppt;
  }
  if (text == "application/zip") return FileType::zip;
  if (text == "application/json" || text == "application/xml") return FileType::document;
  if (startsWith(text, "audio/")) return FileType::music;
  return FileType::other;
}

Json JsonCodec<FileDto>::encode(const FileDto& file) {
  Json json = Json::object();
  json["id"] = file.id;
  json["fileName"] = file.fileName;
  json["size"] = file.size;
  // Non-legacy files send the MIME type of their name, not their fileType, so a file whose
  // extension the table lacks goes out as "application/octet-stream".
  json["fileType"] = file.legacy ? std::string(enumName(file.fileType)) : file.lookupMime();
  if (file.hash) json["hash"] = *file.hash;
  if (file.preview) json["preview"] = *file.preview;
  if (file.metadata) json["metadata"] = toJson(*file.metadata);
  return json;
}

FileDto JsonCodec<FileDto>::decode(const Json& json) {
  if (!json.is_object()) throw DecodeError("FileDto must be a JSON object");
  FileDto file;
  file.fileType = fileTypeFromWire(requiredText(json, "fileType"));
  file.id = requiredText(json, "id");
  file.fileName = requiredText(json, "fileName");
  const Json& size = requiredMember(json, "size");
  // Signed integers are taken as they are and unsigned ones only up to the int64 maximum;
  // fractions and other kinds throw.
  if (size.is_number_integer() && !size.is_number_unsigned()) {
    file.size = size.get<std::int64_t>();
  } else if (size.is_number_unsigned() &&
             size.get<std::uint64_t>() <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    file.size = static_cast<std::int64_t>(size.get<std::uint64_t>());
  } else {
    throw DecodeError("size", "must be a whole number");
  }
  // Accepted range is 0 to maxSize, so 9007199254740991 passes and 9007199254740992 throws.
  if (file.size < 0) throw DecodeError("size", "must not be negative");
  if (file.size > FileDto::maxSize) throw DecodeError("size", "is larger than any file can be");
  file.hash = optionalText(json, "hash");
  file.preview = optionalText(json, "preview");
  const auto metadata = json.find("metadata");
  // A metadata value that is not an object is ignored rather than refused.
  if (metadata != json.end() && metadata->is_object()) {
    try {
      file.metadata = fromJson<FileMetadata>(*metadata);
    } catch (const DecodeError&) {
      // A damaged time must not cost the peer its whole offer.
      file.metadata = std::nullopt;
    }
  }
  // Decoded files are never legacy, even when fileType held a FileType name, so they re-encode
  // with a MIME type.
  file.legacy = false;
  return file;
}

}  // namespace kestrow
