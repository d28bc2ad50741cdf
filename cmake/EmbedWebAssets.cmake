# cmake -DOUTPUT=<file.cpp> -DFILES=<file|file|...> -P EmbedWebAssets.cmake
#
# Writes the table that WebAssets::find reads: one byte array per file, named by the file's name.
string(REPLACE "|" ";" FILES "${FILES}")
set(body "")
set(table "")
set(index 0)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char webAsset${index}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${name}\", webAsset${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from app/resources/web/ at build time.\n"
  "#include <cstddef>\n\n"
  "namespace kestrow {\n"
  "struct EmbeddedWebAsset {\n  const char* name;\n  const unsigned char* data;\n  std::size_t size;\n};\n"
  "namespace {\n${body}}  // namespace\n"
  "extern const EmbeddedWebAsset embeddedWebAssets[] = {\n${table}};\n"
  "extern const std::size_t embeddedWebAssetCount = ${index};\n"
  "}  // namespace kestrow\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
