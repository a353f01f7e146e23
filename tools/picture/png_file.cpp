/*
 * Writes packed 8-bit RGB pixels to a PNG file. write_png_rgb checks the size, owns the FILE and
 * words the errors, while write_rows drives libpng on the open file and returns null or a fixed
 * message.
 */
#include "tools/picture/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace korvanta {
namespace {

// libpng reports failures by longjmp; nothing with a destructor may live in
// the frame that calls setjmp, so the C part stays in this function.
const char* write_rows(std::FILE* file, int width, int height, const uint8_t* rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "libpng could not start";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "libpng could not start";
  }
  // Set once both structures exist, so a failure in any later libpng call returns here and frees
  // the two together.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "libpng failed while writing";
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The cast only satisfies libpng's row type; writing leaves the pixels unchanged.
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

}  // namespace

bool write_png_rgb(const std::string& path, int width, int height, std::span<const uint8_t> rgb,
                   std::string& error) {
  // Signs are tested first, since a negative side would become huge as size_t. A longer buffer is
  // accepted and its tail ignored.
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    error = path + ": image size does not match its pixels";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const char* failure = write_rows(file, width, height, rgb.data());
  // Closed on failure too. The result counts, because the last buffered bytes are written here.
  const bool closed = std::fclose(file) == 0;
  if (failure) {
    error = path + ": " + failure;
    return false;
  }
  if (!closed) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace korvanta
