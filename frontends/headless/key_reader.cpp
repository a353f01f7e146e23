#include "frontends/headless/key_reader.h"

#include <unistd.h>

#include <cerrno>

namespace korvanta {
namespace {

bool is_blank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
}

}  // namespace

bool KeyReader::read_byte(char& byte) {
  for (;;) {
    ssize_t got = read(descriptor_, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

std::optional<std::string> KeyReader::next_name() {
  char byte = 0;
  do {
    if (!read_byte(byte)) return std::nullopt;
  } while (is_blank(byte));
  std::string name(1, byte);
  last_name_cut_ = false;
  // The blank that ends a name is consumed with it; nothing past it is read.
  while (read_byte(byte) && !is_blank(byte)) {
    if (name.size() < kMaxNameBytes) {
      name.push_back(byte);
    } else {
      last_name_cut_ = true;
    }
  }
  return name;
}

}  // namespace korvanta
