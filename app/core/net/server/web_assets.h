#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The browser page of the web share: the page, its error page, three scripts and the images, built
// into the program from app/resources/web/ so that the share never depends on files beside it.
class WebAssets {
 public:
  // The bytes of the asset of this file name ("index.html", "logo.png"); none for an unknown name.
  static std::optional<std::string_view> find(std::string_view name);

  // The Content-Security-Policy of a page: scripts, images and requests of its own origin only, and no
  // style but the page's own <style> block, named by its SHA-256 digest. Nothing from elsewhere runs,
  // and nothing a shared file name might inject into the page can execute.
  static std::string securityPolicy(std::string_view html);
};

}  // namespace kestrow
