#include "core/chat/msg_list_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/model/record_mapper.h"

namespace kestrow {
namespace {

// The message keys in the order in which MsgInfo::fromJson checks them.
enum Field : int {
  uuidKey,
  aliasKey,
  idKey,
  sendTimeKey,
  isReadKey,
  msgTypeKey,
  msgKey,
  isSendSuccessKey,
  isMineKey,
  ipKey,
  deviceModelKey,
  deviceTypeKey,
  fileNameKey,
  fieldCount,
  noField = -1
};

constexpr std::array<std::string_view, fieldCount> keys = {
    "uuid",          "alias",  "id", "sendTime",    "isRead",     "msgType", "msg",
    "isSendSuccess", "isMine", "ip", "deviceModel", "deviceType", "fileName"};

enum class Kind { text, integer, optionalText, fileName };

constexpr Kind kindOf(int field) {
  switch (field) {
    case uuidKey:
    case aliasKey:
    case msgKey:
    case ipKey:
      return Kind::text;
    case deviceModelKey:
      return Kind::optionalText;
    case fileNameKey:
      return Kind::fileName;
    default:
      return Kind::integer;
  }
}

int fieldOf(std::string_view key) {
  for (int i = 0; i < fieldCount; ++i) {
    if (keys[static_cast<std::size_t>(i)] == key) return i;
  }
  return noField;
}

std::string* textOf(MsgInfo& m, int field) {
  switch (field) {
    case uuidKey:
      return &m.uuid;
    case aliasKey:
      return &m.alias;
    case msgKey:
      return &m.msg;
    case ipKey:
      return &m.ip;
    case fileNameKey:
      return &m.fileName;
    default:
      return nullptr;
  }
}

std::int64_t* integerOf(MsgInfo& m, int field) {
  switch (field) {
    case idKey:
      return &m.id;
    case sendTimeKey:
      return &m.sendTime;
    case isReadKey:
      return &m.isRead;
    case msgTypeKey:
      return &m.msgType;
    case isSendSuccessKey:
      return &m.isSendSuccess;
    case isMineKey:
      return &m.isMine;
    case deviceTypeKey:
      return &m.deviceType;
    default:
      return nullptr;
  }
}

DecodeError notAnArray() {
  return DecodeError("msgLists", "must be the JSON text of an array");
}

// The quick pass. It only ever accepts a text whose reading by `Json::parse` and MsgInfo::fromJson is
// beyond doubt, and gives up (false) at the first thing it does not know, errors included.
class UsualScanner {
 public:
  explicit UsualScanner(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

  bool run(std::vector<MsgInfo>& out) {
    // A byte-order mark, which nlohmann skips, is left to the complete reader too.
    if (!take('[')) return false;
    if (!take(']')) {
      do {
        MsgInfo& m = out.emplace_back();
        if (!message(m)) return false;
      } while (take(','));
      if (!take(']')) return false;
    }
    skipBlanks();
    return _p == _end;
  }

 private:
  void skipBlanks() {
    while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
  }

  bool take(char c) {
    skipBlanks();
    if (_p == _end || *_p != c) return false;
    ++_p;
    return true;
  }

  bool message(MsgInfo& m) {
    if (!take('{')) return false;
    unsigned seen = 0;
    do {
      skipBlanks();
      const int field = key();
      if (field == noField || (seen & (1u << field)) != 0) return false;
      seen |= 1u << field;
      if (!take(':')) return false;
      skipBlanks();
      switch (kindOf(field)) {
        case Kind::text:
          if (!string(*textOf(m, field))) return false;
          break;
        case Kind::integer:
          if (!integer(*integerOf(m, field))) return false;
          break;
        case Kind::optionalText:
          if (null()) {
            m.deviceModel.reset();
          } else if (!string(m.deviceModel.emplace())) {
            return false;
          }
          break;
        case Kind::fileName:
          if (null()) {
            m.fileName.clear();
          } else if (!string(m.fileName)) {
            return false;
          }
          break;
      }
    } while (take(','));
    constexpr unsigned required = ((1u << fieldCount) - 1) & ~(1u << fileNameKey);
    return take('}') && (seen & required) == required;
  }

  // A key without escapes (an escaped key could still spell a message key).
  int key() {
    if (_p == _end || *_p != '"') return noField;
    const char* start = ++_p;
    while (_p < _end && *_p != '"') {
      if (*_p == '\\' || static_cast<unsigned char>(*_p) < 0x20) return noField;
      ++_p;
    }
    if (_p == _end) return noField;
    const std::string_view name(start, static_cast<std::size_t>(_p - start));
    ++_p;
    return fieldOf(name);
  }

  bool null() {
    if (_end - _p < 4 || std::memcmp(_p, "null", 4) != 0) return false;
    _p += 4;
    return true;
  }

  // Up to 18 digits, which always fit: longer numbers, fractions and exponents go to the complete
  // reader, as do leading zeros (not JSON).
  bool integer(std::int64_t& out) {
    const bool negative = _p < _end && *_p == '-';
    if (negative) ++_p;
    const char* start = _p;
    std::int64_t value = 0;
    while (_p < _end && *_p >= '0' && *_p <= '9' && _p - start < 18) {
      value = value * 10 + (*_p - '0');
      ++_p;
    }
    const auto digits = _p - start;
    if (digits == 0 || (digits > 1 && *start == '0')) return false;
    if (_p < _end && ((*_p >= '0' && *_p <= '9') || *_p == '.' || *_p == 'e' || *_p == 'E')) return false;
    out = negative ? -value : value;
    return true;
  }

  bool string(std::string& out) {
    if (_p == _end || *_p != '"') return false;
    ++_p;
    out.clear();
    for (;;) {
      const char* run = _p;
      while (_p < _end) {
        const auto c = static_cast<unsigned char>(*_p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++_p;
      }
      out.append(run, _p);
      if (_p == _end) return false;
      const auto c = static_cast<unsigned char>(*_p);
      if (c == '"') {
        ++_p;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (!utf8(out)) {
        return false;
      }
    }
  }

  // Surrogates (characters beyond the first plane written as two escapes) go to the complete reader.
  bool escape(std::string& out) {
    if (_end - _p < 2) return false;
    const char e = _p[1];
    _p += 2;
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out.push_back(e);
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    if (_end - _p < 4) return false;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = *_p++;
      unsigned digit;
      if (h >= '0' && h <= '9') {
        digit = static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        digit = static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        digit = static_cast<unsigned>(h - 'A' + 10);
      } else {
        return false;
      }
      code = code * 16 + digit;
    }
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
  }

  // One well-formed UTF-8 sequence (the ranges of RFC 3629, which nlohmann checks), copied as it is.
  bool utf8(std::string& out) {
    const auto lead = static_cast<unsigned char>(*_p);
    int more = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (_end - _p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      const auto c = static_cast<unsigned char>(_p[i]);
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return false;
    }
    out.append(_p, _p + more + 1);
    _p += more + 1;
    return true;
  }

  const char* _p;
  const char* _end;
};

// The complete reader: nlohmann's parser decides what is JSON; this handler keeps, per message key,
// only what MsgInfo::fromJson would ask of the value that stands last for it (a repeated key takes its
// last value, as in a parsed document). An element that is not a message is left out alone: the first
// one gives the error, and the messages around it are kept for a reading of what can be read.
class CompleteReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  CompleteReader() = default;
  // `lastRead` points at the character the parser read last (ArrayRest keeps it), so that the reader
  // knows where each element begins.
  explicit CompleteReader(const char* const* lastRead) : _lastRead(lastRead) {}

  bool null() { return value(Got::null); }
  bool boolean(bool) { return value(Got::other); }
  bool number_integer(number_integer_t v) { return integer(v); }
  bool number_unsigned(number_unsigned_t v) {
    if (v > static_cast<number_unsigned_t>(INT64_MAX)) return value(Got::outOfRange);
    return integer(static_cast<std::int64_t>(v));
  }
  bool number_float(number_float_t, const string_t&) { return value(Got::other); }
  bool binary(binary_t&) { return false; }

  bool string(string_t& v) {
    if (_depth == messageDepth && _field != noField && !_elementFailed) {
      if (std::string* text = textOf(_message, _field)) {
        *text = std::move(v);
      } else if (_field == deviceModelKey) {
        _deviceModel = std::move(v);
      }
    }
    return value(Got::text);
  }

  bool start_object(std::size_t) {
    if (_depth == 0) return open();
    if (_depth == elementDepth) {
      _elementStart = _lastRead ? *_lastRead : nullptr;
      _elementFailed = false;
      _message = MsgInfo();
      _got.fill(Got::missing);
    } else if (_depth == messageDepth) {
      value(Got::other);
    }
    ++_depth;
    return true;
  }

  bool start_array(std::size_t) {
    if (_depth == 0) {
      _isArray = true;
      return open();
    }
    if (_depth == elementDepth) {
      _elementStart = _lastRead ? *_lastRead : nullptr;
      _elementFailed = false;
      elementFails(DecodeError("MsgInfo must be a JSON object"));
    } else if (_depth == messageDepth) {
      value(Got::other);
    }
    ++_depth;
    return true;
  }

  bool key(string_t& name) {
    if (_depth == messageDepth) _field = fieldOf(name);
    return true;
  }

  bool end_object() {
    --_depth;
    if (_depth == elementDepth) finishMessage();
    return true;
  }

  bool end_array() {
    --_depth;
    if (_depth == elementDepth) ++_index;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    _stoppedAt = position;
    return false;
  }

  // Goes on with a text that continues the array read so far after a part that is not JSON: the
  // message that part was in is left out.
  void resume() {
    _depth = 0;
    _isArray = false;
    _field = noField;
  }

  bool isArray() const { return _isArray; }
  // Where the element the last parse stopped in begins ('{' or '['), none when it stopped between
  // elements or no element was begun.
  const char* stoppedInElement() const { return _depth > elementDepth ? _elementStart : nullptr; }
  // Where the last parse stopped at what is not JSON: the characters read, the failing one included.
  std::size_t stoppedAt() const { return _stoppedAt; }
  const std::optional<DecodeError>& error() const { return _error; }
  std::vector<MsgInfo>& messages() { return _messages; }

 private:
  // What the last value of a message key was, as far as MsgInfo::fromJson tells values apart.
  enum class Got { missing, text, integer, outOfRange, null, other };

  static constexpr int elementDepth = 1;
  static constexpr int messageDepth = 2;

  // Only an array is read on; anything else ends the parse.
  bool open() {
    _depth = 1;
    return _isArray;
  }

  bool integer(std::int64_t v) {
    if (_depth == messageDepth && _field != noField && !_elementFailed) {
      if (std::int64_t* number = integerOf(_message, _field)) *number = v;
    }
    return value(Got::integer);
  }

  bool value(Got got) {
    if (_depth == elementDepth) {
      _elementFailed = false;
      elementFails(DecodeError("MsgInfo must be a JSON object"));
      ++_index;
    } else if (_depth == messageDepth && _field != noField) {
      _got[static_cast<std::size_t>(_field)] = got;
      _field = noField;
    }
    return true;
  }

  void elementFails(const DecodeError& error) {
    if (_elementFailed) return;
    _elementFailed = true;
    if (!_error) _error = error.under("msgLists[" + std::to_string(_index) + "]");
  }

  void finishMessage() {
    if (!_elementFailed) {
      if (auto problem = check()) {
        elementFails(*problem);
      } else {
        if (_got[deviceModelKey] == Got::null) {
          _message.deviceModel.reset();
        } else {
          _message.deviceModel = std::move(_deviceModel);
        }
        if (_got[fileNameKey] != Got::text) _message.fileName.clear();
        _messages.push_back(std::move(_message));
      }
    }
    ++_index;
  }

  // The first complaint of MsgInfo::fromJson, in its order.
  std::optional<DecodeError> check() const {
    for (int i = 0; i < fieldCount; ++i) {
      const Got got = _got[static_cast<std::size_t>(i)];
      const char* key = keys[static_cast<std::size_t>(i)].data();
      switch (kindOf(i)) {
        case Kind::text:
          if (got == Got::missing) return DecodeError(key, "is missing");
          if (got != Got::text) return DecodeError(key, "must be a text");
          break;
        case Kind::integer:
          if (got == Got::missing) return DecodeError(key, "is missing");
          if (got == Got::outOfRange) return DecodeError(key, "is out of range");
          if (got != Got::integer) return DecodeError(key, "must be an integer");
          break;
        case Kind::optionalText:
          if (got == Got::missing) return DecodeError(key, "is missing");
          if (got != Got::text && got != Got::null) return DecodeError(key, "must be a text or null");
          break;
        case Kind::fileName:
          if (got != Got::missing && got != Got::text && got != Got::null) {
            return DecodeError(key, "must be a text or null");
          }
          break;
      }
    }
    return std::nullopt;
  }

  const char* const* _lastRead = nullptr;
  const char* _elementStart = nullptr;
  int _depth = 0;
  bool _isArray = false;
  std::size_t _index = 0;
  int _field = noField;
  MsgInfo _message;
  std::string _deviceModel;
  std::array<Got, fieldCount> _got{};
  bool _elementFailed = false;
  std::size_t _stoppedAt = 0;
  std::optional<DecodeError> _error;
  std::vector<MsgInfo> _messages;
};

// A text read from some point on as the rest of an array: a '[' and then the text.
class ArrayRest {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // `lastRead`, when given, is set to each character of the text as the parser reads past it.
  ArrayRest(const char* at, bool opening, const char** lastRead = nullptr)
      : _at(at), _opening(opening), _lastRead(lastRead) {}
  const char& operator*() const { return _opening ? bracket : *_at; }
  ArrayRest& operator++() {
    if (_opening) {
      _opening = false;
    } else {
      if (_lastRead) *_lastRead = _at;
      ++_at;
    }
    return *this;
  }
  bool operator==(const ArrayRest& other) const { return _at == other._at && _opening == other._opening; }
  bool operator!=(const ArrayRest& other) const { return !(*this == other); }

 private:
  static constexpr char bracket = '[';
  const char* _at;
  bool _opening;
  const char** _lastRead;
};

}  // namespace

std::vector<MsgInfo> MsgListReader::read(std::string_view text) {
  if (auto usual = readUsual(text)) return std::move(*usual);
  return readAny(text);
}

std::optional<std::vector<MsgInfo>> MsgListReader::readUsual(std::string_view text) {
  std::vector<MsgInfo> out;
  // A stored message takes at least 140 bytes and usually about 250; a damaged text of any size
  // reserves no more than this.
  out.reserve(std::min<std::size_t>(text.size() / 200, 4096));
  UsualScanner scanner(text);
  if (!scanner.run(out)) return std::nullopt;
  return out;
}

std::vector<MsgInfo> MsgListReader::readAny(std::string_view text) {
  CompleteReader reader;
  const bool parsed = Json::sax_parse(text.data(), text.data() + text.size(), &reader);
  if (!parsed || !reader.isArray()) throw notAnArray();
  if (reader.error()) throw *reader.error();
  return std::move(reader.messages());
}

std::vector<MsgInfo> MsgListReader::readReadable(std::string_view text) {
  // Every message this store writes begins so: where the text stops being JSON, the next one is looked
  // for from there on.
  constexpr std::string_view messageStart = R"({"uuid":)";
  const char* lastRead = nullptr;
  CompleteReader reader(&lastRead);
  const char* end = text.data() + text.size();
  if (Json::sax_parse(ArrayRest(text.data(), false, &lastRead), ArrayRest(end, false), &reader))
    return std::move(reader.messages());
  std::size_t from = 0;   // where the last parse began in `text`, after the '[' it was given
  std::size_t given = 0;  // characters the last parse had before `text[from]`
  for (;;) {
    std::size_t next = std::string_view::npos;
    if (const char* element = reader.stoppedInElement()) {
      // A message whose text was overwritten (a quote, a bracket) runs on into the messages after it
      // until the parser trips, maybe in the next one: the next message is looked for from the start
      // of the broken one, so that only that one is lost.
      next = text.find(messageStart, static_cast<std::size_t>(element - text.data()) + 1);
    } else {
      const std::size_t read = reader.stoppedAt();
      const std::size_t failing = from + (read > given ? read - given - 1 : 0);
      next = text.find(messageStart, std::max(failing, from + 1));
    }
    if (next == std::string_view::npos) break;
    reader.resume();
    lastRead = nullptr;
    if (Json::sax_parse(ArrayRest(text.data() + next, true, &lastRead), ArrayRest(end, false), &reader))
      break;
    from = next;
    given = 1;
  }
  return std::move(reader.messages());
}

}  // namespace kestrow
