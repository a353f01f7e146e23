/*
 * Turns the emulated screen into text and writes it out as numbered points. The video mode in the
 * BIOS data area decides both the form of a point and the segment its cells are read from.
 * write_point builds the screen text once, sends it to the output stream and, when a dump folder
 * is set, writes the same text and its companion files there.
 */
#include "frontends/headless/transcript.h"

#include <stdexcept>

#include "platform/cp437.h"
#include "platform/machine/host_files.h"

namespace korvanta {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A cell is two bytes, the character and then its attribute, so with 80 columns row 1, column 0
// lies at offset 160 and its attribute at 161.
uint32_t text_cell_address(const Machine& machine, int row, int column) {
  uint16_t segment = machine.bda8(kBdaVideoMode) == kVideoModeTextMono ? kSegmentTextMono : kSegmentTextColour;
  return Machine::linear(segment, static_cast<uint16_t>((row * kTextColumns + column) * 2));
}

// Only the low eight bits count: 0x1F gives "1F".
std::string two_hex_digits(unsigned value) { return {kHexDigits[value >> 4 & 0xF], kHexDigits[value & 0xF]}; }

std::string graphics_line(const Machine& machine) {
  unsigned mode = machine.bda8(kBdaVideoMode);
  std::string line = "(graphics mode " + two_hex_digits(mode) + "h";
  if (mode == kVideoModeVga640x480) line += ": 640x480 in 16 colours";
  return line + ")";
}

// A point's file is made new, never written through what stands at its
// name (a link, a fifo, a file of an earlier run).
void write_file(const std::string& path, const std::string& text) {
  std::string why;
  if (!write_new_file(path, text, why)) throw std::runtime_error("cannot write " + path + ": " + why);
}

std::string joined_lines(const std::array<std::string, kTextRows>& rows) {
  std::string text;
  for (const auto& row : rows) text += row + '\n';
  return text;
}

}  // namespace

std::string_view point_kind_name(PointKind kind) {
  switch (kind) {
    case PointKind::key:
      return "key";
    case PointKind::pause:
      return "pause";
    case PointKind::end:
      return "end";
  }
  return "?";
}

bool is_text_mode(const Machine& machine) {
  uint8_t mode = machine.bda8(kBdaVideoMode);
  return mode <= kVideoModeTextColour80 || mode == kVideoModeTextMono;
}

std::array<std::string, kTextRows> text_rows(const Machine& machine) {
  std::array<std::string, kTextRows> rows;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      // Characters outside ASCII take several bytes, so a row's size() can exceed its 80 columns.
      append_utf8(rows[row], cp437_to_unicode(machine.read8(text_cell_address(machine, row, column))));
    }
  }
  return rows;
}

std::array<std::string, kTextRows> attribute_rows(const Machine& machine) {
  std::array<std::string, kTextRows> rows;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      rows[row] += two_hex_digits(machine.read8(text_cell_address(machine, row, column) + 1));
    }
  }
  return rows;
}

Transcript::Transcript(std::FILE* out, std::string dump_folder) : out_(out), dump_folder_(std::move(dump_folder)) {}

void Transcript::write_point(Machine& machine, PointKind kind) {
  // The atomic add gives processes sharing the counter different numbers; it returns the old
  // value, hence the + 1.
  uint32_t number = machine.state().session.transcript_points.fetch_add(1) + 1;
  char name[16];
  // Pads to four digits, 7 becoming "0007"; a larger number grows wider, and ten digits still fit
  // the buffer.
  std::snprintf(name, sizeof name, "%04u", static_cast<unsigned>(number));

  bool text = is_text_mode(machine);
  std::string screen = text ? joined_lines(text_rows(machine)) : graphics_line(machine) + '\n';
  std::string point = "=== " + std::string(name) + " " + std::string(point_kind_name(kind)) + " ===\n";
  point += screen;
  std::fwrite(point.data(), 1, point.size(), out_);
  // Flushed before the dump files, so a dump that throws still leaves the point in the output.
  std::fflush(out_);

  if (dump_folder_.empty()) return;
  std::string stem = dump_folder_ + "/" + name;
  write_file(stem + ".txt", screen);
  if (text) {
    write_file(stem + ".attr", joined_lines(attribute_rows(machine)));
  } else if (graphics_dump_) {
    graphics_dump_(machine, stem + ".png");
  }
}

}  // namespace korvanta
