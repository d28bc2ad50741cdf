#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kestrow {

// Where a request body comes from: read in pieces while it is sent, so a file never sits whole in
// memory. The size is known up front (it becomes the Content-Length).
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual std::uint64_t size() const = 0;
  // Up to `size` bytes; 0 at the end.
  virtual boost::asio::awaitable<std::size_t> read(char* data, std::size_t size) = 0;
  // The text form shown in the HTTP log.
  virtual std::string describe() const = 0;
  // The same, to keep beyond the body's life: a text body hands out its own text, not a copy.
  virtual std::shared_ptr<const std::string> describeShared() const {
    return std::make_shared<const std::string>(describe());
  }
  virtual std::optional<std::string> contentType() const { return std::nullopt; }
};

class StringBodySource final : public BodySource {
 public:
  explicit StringBodySource(std::string text, std::optional<std::string> contentType = std::nullopt)
      : StringBodySource(std::make_shared<const std::string>(std::move(text)), std::move(contentType)) {}
  // A text shared with its maker: a body of megabytes sent more than once (an offer asked again with
  // a PIN) is never copied for it.
  explicit StringBodySource(std::shared_ptr<const std::string> text,
                            std::optional<std::string> contentType = std::nullopt)
      : _text(std::move(text)), _contentType(std::move(contentType)) {}
  static std::shared_ptr<StringBodySource> json(const nlohmann::ordered_json& value);

  std::uint64_t size() const override { return _text->size(); }
  boost::asio::awaitable<std::size_t> read(char* data, std::size_t size) override;
  std::string describe() const override { return *_text; }
  std::shared_ptr<const std::string> describeShared() const override { return _text; }
  std::optional<std::string> contentType() const override { return _contentType; }

 private:
  std::shared_ptr<const std::string> _text;
  std::optional<std::string> _contentType;
  std::size_t _offset = 0;
};

// A file read front to back. The size is taken when the source is opened; a file that shrinks
// meanwhile fails the request instead of sending less than announced.
class FileBodySource final : public BodySource {
 public:
  // Throws std::system_error when the file cannot be opened.
  explicit FileBodySource(const std::filesystem::path& path);
  ~FileBodySource() override;
  FileBodySource(const FileBodySource&) = delete;
  FileBodySource& operator=(const FileBodySource&) = delete;

  std::uint64_t size() const override { return _size; }
  boost::asio::awaitable<std::size_t> read(char* data, std::size_t size) override;
  std::string describe() const override;

  // Reads up to `bytes` of the start now, before the body is sent: a body made ready while another
  // request waits for its answer then costs no disk read in its own turn. Throws like read.
  void readAhead(std::size_t bytes);

 private:
  int _fd = -1;
  std::uint64_t _size = 0;
  std::string _name;
  std::string _head;  // read ahead, handed out before the rest
  std::size_t _headOffset = 0;
};

}  // namespace kestrow
