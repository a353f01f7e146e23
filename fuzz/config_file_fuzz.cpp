// Arbitrary bytes as korvanta.conf: the file is read or refused with one
// line naming it; a file that reads gives each drive's settings to the
// drive map, which takes them or refuses them with one line, never more.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontends/config_file.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_state.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool one_line(const std::string& text) { return !text.empty() && text.find('\n') == std::string::npos; }

// A prefix of the fuzzer's own for the default drive C:, made once.
const std::string& fuzz_prefix() {
  static const std::string prefix = [] {
    char pattern[] = "/tmp/korvanta-config-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  korvanta::ConfigFile config;
  std::string error;
  if (!config.parse(text, "korvanta.conf", error)) {
    require(one_line(error));
    require(error.find("korvanta.conf") != std::string::npos);
    return 0;
  }
  require(error.empty());

  korvanta::DriveSources sources;
  sources.config = config.lookup();
  sources.environment = [](std::string_view name) -> std::optional<std::string> {
    if (name == "KORVANTA_PREFIX") return fuzz_prefix();
    return std::nullopt;
  };
  sources.start_folder = fuzz_prefix();
  korvanta::DosState dos{};
  if (!korvanta::setup_drives(dos, sources, error)) require(one_line(error));
  return 0;
}
