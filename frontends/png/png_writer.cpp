#include "frontends/png/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/machine/host_files.h"

namespace korvanta {
namespace {

// The file's bytes as libpng hands them over, kept in memory and written
// as a new file once whole.
struct PngBytes {
  std::string bytes;
  bool out_of_memory = false;
};

// No exception may pass through libpng's frames.
void keep_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* kept = static_cast<PngBytes*>(png_get_io_ptr(png));
  if (kept->out_of_memory) return;
  try {
    kept->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    kept->out_of_memory = true;
  }
}

void no_flush(png_structp) {}

// libpng reports failures by longjmp, so nothing with a destructor lives in
// this frame; it returns what went wrong, or null.
const char* write_rows(PngBytes* file, int width, int height, const uint8_t* rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "libpng could not start";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "libpng could not start";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "libpng failed while writing";
  }
  png_set_write_fn(png, file, keep_bytes, no_flush);
  // A dump is written at every transcript point; speed matters more than size.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * row_bytes));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

[[noreturn]] void fail(const std::string& png_path, const std::string& why) {
  throw std::runtime_error("cannot write " + png_path + ": " + why);
}

}  // namespace

void write_rgb_png(const std::string& png_path, int width, int height, std::span<const uint8_t> rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    fail(png_path, "the picture's size does not match its pixels");
  }
  PngBytes file;
  if (const char* failure = write_rows(&file, width, height, rgb.data())) fail(png_path, failure);
  if (file.out_of_memory) fail(png_path, "out of memory");
  std::string why;
  if (!write_new_file(png_path, file.bytes, why)) fail(png_path, why);
}

}  // namespace korvanta
