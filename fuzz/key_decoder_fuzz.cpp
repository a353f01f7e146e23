// Feeds random bytes to the terminal key decoder, once as one burst and
// once with a pause after every byte: it must neither crash nor loop, and
// every key it gives must be whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/keys/byte_source.h"
#include "frontends/keys/key_decoder.h"

namespace {

void decode_everything(korvanta::StringByteSource& source, size_t input_bytes) {
  korvanta::KeyDecoder decoder(source);
  // Each call consumes at least one byte or one pause.
  size_t calls_left = 2 * input_bytes + 2;
  while (!source.at_end() || decoder.has_buffered_bytes()) {
    if (calls_left-- == 0) std::abort();
    auto key = decoder.next(0);
    if (key && key->modifier_only && key->key.word() != 0) std::abort();
    if (key && key->kind == korvanta::KeyEventKind::kRelease && key->break_vector != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  korvanta::StringByteSource burst(bytes);
  decode_everything(burst, size);

  std::vector<std::string> single_bytes;
  single_bytes.reserve(size);
  for (char c : bytes) single_bytes.emplace_back(1, c);
  korvanta::StringByteSource paused(std::move(single_bytes));
  decode_everything(paused, size);
  return 0;
}
