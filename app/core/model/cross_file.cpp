/*
 * Prints a CrossFile for debug output, appending each field's text after its label in declaration
 * order and closing with a parenthesis.
 */
#include "core/model/cross_file.h"

namespace kestrow {

std::string toString(const CrossFile& file) {
  std::string out = "CrossFile(name: ";
  appendText(out, file.name);
  out += ", fileType: ";
  appendText(out, file.fileType);
  out += ", size: ";
  appendText(out, file.size);
  out += ", thumbnail: ";
  appendText(out, file.thumbnail);
  out += ", asset: ";
  appendText(out, file.asset);
  out += ", path: ";
  appendText(out, file.path);
  out += ", bytes: ";
  appendText(out, file.bytes);
  out += ')';
  return out;
}

}  // namespace kestrow
