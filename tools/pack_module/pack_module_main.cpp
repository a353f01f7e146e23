// pack_module --memory BYTES --data BYTES [--coprocessor] [--encoding raw|packed]
//             [--pad-to BYTES] PROGRAM OUT
// Writes the host program PROGRAM as a program module OUT for this build's
// runtime, and says on one line what it wrote.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack_module/module_builder.h"

namespace {

constexpr std::string_view kUsage =
    "usage: pack_module --memory BYTES --data BYTES [--coprocessor] [--encoding raw|packed] "
    "[--pad-to BYTES] PROGRAM OUT";

// Accepts plain decimal digits and nothing else. from_chars stops at the first other character, so
// "12k" leaves `end` short of the end of the text and is refused; a number beyond 64 bits comes
// back as an error.
std::optional<uint64_t> byte_count(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Returns the exit code, so main can report and leave in one statement.
int fail(const std::string& line) {
  std::fprintf(stderr, "pack_module: %s\n", line.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  korvanta::ModuleRecipe recipe;
  // Optional, so that a size of 0 given on the command line differs from an option left out.
  std::optional<uint64_t> memory, data;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--coprocessor") {
      recipe.needs_coprocessor = true;
    } else if (option == "--memory" || option == "--data" || option == "--pad-to") {
      if (!has_value) return fail(std::string(option) + " needs a byte count");
      std::optional<uint64_t> value = byte_count(argv[++i]);
      // Memory and data sizes go into 32-bit fields and are limited here, which makes the casts
      // after the loop exact. The padding size may be larger, as the recipe holds it in 64 bits.
      if (!value || (option != "--pad-to" && *value > UINT32_MAX)) {
        return fail(std::string(option) + ": not a byte count: " + argv[i]);
      }
      (option == "--memory" ? memory : option == "--data" ? data : recipe.pad_to_bytes) = value;
    } else if (option == "--encoding") {
      const std::string_view value = has_value ? argv[++i] : "";
      if (value == "raw") {
        recipe.encoding = korvanta::ImageEncoding::host_program;
      } else if (value == "packed") {
        recipe.encoding = korvanta::ImageEncoding::packed;
      } else {
        return fail("--encoding takes raw or packed");
      }
    } else if (option.starts_with("--")) {
      // Only a double dash marks an option; an argument with a single dash counts as a file name.
      return fail(std::string(kUsage));
    } else {
      // The order decides the role: the first name is the program to read, the second the module
      // to write.
      files.emplace_back(option);
    }
  }
  if (!memory || !data || files.size() != 2) return fail(std::string(kUsage));
  recipe.memory_bytes = static_cast<uint32_t>(*memory);
  recipe.data_bytes = static_cast<uint32_t>(*data);

  std::ifstream in(files[0], std::ios::binary);
  if (!in) return fail("cannot read " + files[0]);
  // Iterates over the stream buffer, so bytes that look like white space are kept.
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  // Built completely before the output is opened, so a program that is refused leaves an existing
  // OUT file as it was.
  const std::vector<uint8_t> module = korvanta::build_module(program, recipe, error);
  if (module.empty()) return fail(files[0] + ": " + error);

  std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  // Closing flushes the last bytes, so a write error that shows up only then is still seen by the
  // check below.
  out.close();
  if (!out) return fail("cannot write " + files[1]);
  // Read back from the finished bytes, so the line printed tells what the file holds, including
  // the encoding that build_module chose by itself.
  const auto header = korvanta::read_module_header(std::span(module).first<korvanta::kModuleHeaderBytes>());
  std::printf("%s: %zu bytes, program of %zu bytes stored %s in %u\n", files[1].c_str(), module.size(), program.size(),
              header.encoding == 0 ? "as it is" : "packed", header.image_bytes);
  return 0;
}
