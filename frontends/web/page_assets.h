// The page and its script, built into the program from frontends/web/page/
// by the build (cmake/embed_files.cmake); nothing is read from disk.
#pragma once

#include <span>
#include <string_view>

namespace korvanta {

struct EmbeddedFile {
  std::string_view name;  // the file's name in page/, such as "index.html"
  std::string_view content;
};

std::span<const EmbeddedFile> embedded_page_files();

}  // namespace korvanta
