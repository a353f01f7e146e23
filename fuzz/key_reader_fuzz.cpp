// Arbitrary bytes as a headless key script on a descriptor: the reader
// hands out names that are non-empty, hold no white space and are at most
// kMaxNameBytes long, never more names than the input has bytes, and ends;
// every name is a key or a refusal, nothing in between.
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontends/headless/key_names.h"
#include "frontends/headless/key_reader.h"
#include "platform/pc_constants.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool is_blank(char byte) { return std::isspace(static_cast<unsigned char>(byte)) != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int descriptor = memfd_create("keys", MFD_CLOEXEC);
  require(descriptor >= 0);
  size_t written = 0;
  while (written < size) {
    const ssize_t now = write(descriptor, data + written, size - written);
    require(now > 0);
    written += static_cast<size_t>(now);
  }
  require(lseek(descriptor, 0, SEEK_SET) == 0);

  korvanta::KeyReader reader(descriptor);
  size_t names = 0;
  while (std::optional<std::string> name = reader.next_name()) {
    require(!name->empty() && name->size() <= korvanta::KeyReader::kMaxNameBytes);
    for (char byte : *name) require(!is_blank(byte));
    require(++names <= size);
    if (std::optional<korvanta::ScriptKey> key = korvanta::parse_key_name(*name)) {
      require(key->break_vector == 0 || key->break_vector == korvanta::kVectorCtrlC ||
              key->break_vector == korvanta::kVectorCtrlBreak);
    }
  }
  // The end stays the end.
  require(!reader.next_name());
  close(descriptor);
  return 0;
}
