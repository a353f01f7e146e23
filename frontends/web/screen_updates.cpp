/*
 * Turns successive copies of the machine's screen into the records that bring a page up to date.
 * next() takes one copy, settles whether it shows text or graphics, and hands it to text_records
 * or graphics_records. These compare it with the state kept from the update before, append the
 * differences and keep the new state in its place. After a mode change or forget() the kept state
 * no longer counts and everything is sent. The append functions at the end hold no state; the
 * frontend uses them to add tones, titles and the session's end to its messages.
 */
#include "frontends/web/screen_updates.h"

#include <algorithm>
#include <cstring>

#include "frontends/screen/colour_sgr.h"
#include "platform/bios/vga.h"
#include "platform/bios/video.h"

namespace korvanta {
namespace {

constexpr std::size_t kVisiblePlaneBytes = std::size_t{kPlaneLineBytes} * kGraphicsHeight;

void put8(std::string& out, uint8_t value) { out.push_back(static_cast<char>(value)); }
// Shifts make the byte order independent of the host: 0x1234 goes out as 34 12.
void put16(std::string& out, uint16_t value) {
  put8(out, static_cast<uint8_t>(value & 0xFF));
  put8(out, static_cast<uint8_t>(value >> 8));
}
void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value & 0xFFFF));
  put16(out, static_cast<uint16_t>(value >> 16));
}
void put_record(std::string& out, ScreenRecord record) { out.push_back(static_cast<char>(record)); }

std::array<Rgb, 16> shown_colours(const VgaState& vga) {
  std::array<Rgb, 16> colours{};
  for (uint8_t colour = 0; colour < 16; ++colour) colours[colour] = text_colour_rgb(vga, colour);
  return colours;
}

bool same_colours(const std::array<Rgb, 16>& a, const std::array<Rgb, 16>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_rgb(a[i], b[i])) return false;
  }
  return true;
}

void colour_record(const std::array<Rgb, 16>& colours, std::string& out) {
  put_record(out, ScreenRecord::kColours);
  for (const Rgb& colour : colours) {
    put8(out, colour.red);
    put8(out, colour.green);
    put8(out, colour.blue);
  }
}

// Calls `emit(first, count)` for each run of indices in [0, size) where
// `differs` holds, runs closer than `gap` joined.
template <typename Differs, typename Emit>
void changed_runs(int size, int gap, Differs differs, Emit emit) {
  int index = 0;
  while (index < size) {
    if (!differs(index)) {
      ++index;
      continue;
    }
    const int first = index;
    int last = index;
    // The window moves on with each difference found. With a gap of 2 and changes at 3, 5 and 9,
    // the run from 3 reaches 5, looks as far as 7 and is emitted as (3, 3); 9 becomes its own run
    // (9, 1).
    for (int next = index + 1; next < size && next <= last + gap; ++next) {
      if (differs(next)) last = next;
    }
    emit(first, last - first + 1);
    index = last + 1;
  }
}

}  // namespace

void ScreenUpdates::text_records(const ScreenSnapshot& screen, bool all, std::string& out) {
  TextFrame frame = capture_text_frame(screen);
  const TextScreen& now = frame.screen;
  const TextScreen& before = text_.screen;
  if (all || !same_colours(now.colours, before.colours)) colour_record(now.colours, out);
  changed_runs(
      kTextCells, kJoinGapCells, [&](int i) { return all || !(now.cells[i] == before.cells[i]); },
      [&](int first, int count) {
        // Text runs in one colour: each stretch of cells that look alike
        // is one record, its colours said once.
        int start = first;
        // A joined run may mix looks, and may hold unchanged cells, which are sent again with
        // their present content. Five cells, three grey and then two red, become two records.
        while (start < first + count) {
          const ShownCell& look = now.cells[start];
          int end = start + 1;
          while (end < first + count && now.cells[end].foreground == look.foreground &&
                 now.cells[end].background == look.background && now.cells[end].blink == look.blink &&
                 now.cells[end].underline == look.underline) {
            ++end;
          }
          put_record(out, ScreenRecord::kCells);
          put16(out, static_cast<uint16_t>(start));
          put16(out, static_cast<uint16_t>(end - start));
          // Foreground 7 on background 1 gives 0x17.
          put8(out, static_cast<uint8_t>((look.foreground & 0x0F) | (look.background & 0x0F) << 4));
          put8(out, static_cast<uint8_t>((look.blink ? 1 : 0) | (look.underline ? 2 : 0)));
          for (int i = start; i < end; ++i) put8(out, now.cells[i].character);
          start = end;
        }
      });
  const bool cursor_same = now.cursor_visible == before.cursor_visible && now.cursor_row == before.cursor_row &&
                           now.cursor_column == before.cursor_column && frame.cursor == text_.cursor;
  if (all || !cursor_same) {
    put_record(out, ScreenRecord::kCursor);
    put8(out, now.cursor_visible ? 1 : 0);
    put8(out, now.cursor_row);
    put8(out, now.cursor_column);
    put8(out, static_cast<uint8_t>(frame.cursor.first));
    // A negative last line has no place in an unsigned byte, so 0xFF stands for it.
    put8(out, static_cast<uint8_t>(frame.cursor.last < 0 ? 0xFF : frame.cursor.last));
  }
  // Must come last: `now` refers into `frame` and `before` into text_, and the cursor comparison
  // above still reads both.
  text_ = std::move(frame);
}

void ScreenUpdates::graphics_records(const VgaState& vga, bool all, std::string& out) {
  const std::array<Rgb, 16> colours = shown_colours(vga);
  if (all || !same_colours(colours, colours_)) colour_record(colours, out);
  colours_ = colours;
  // Only the first call changes the size. The zeros it fills in are never taken for bytes the page
  // has, because the first graphics update always comes with `all` set.
  planes_.resize(kPlaneCount * kVisiblePlaneBytes);
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    uint8_t* kept = planes_.data() + plane * kVisiblePlaneBytes;
    const uint8_t* shown = vga.planes[plane];
    // Skips an unchanged plane with one comparison instead of a test for each byte.
    if (!all && std::memcmp(kept, shown, kVisiblePlaneBytes) == 0) continue;
    changed_runs(
        static_cast<int>(kVisiblePlaneBytes), kJoinGapBytes, [&](int i) { return all || kept[i] != shown[i]; },
        [&](int first, int count) {
          put_record(out, ScreenRecord::kPlaneSpan);
          put8(out, static_cast<uint8_t>(plane));
          put16(out, static_cast<uint16_t>(first));
          put16(out, static_cast<uint16_t>(count));
          out.append(reinterpret_cast<const char*>(shown + first), static_cast<std::size_t>(count));
        });
    // Copied only after the runs are emitted, since the test for a difference reads `kept`.
    std::memcpy(kept, shown, kVisiblePlaneBytes);
  }
}

std::string ScreenUpdates::next(const Machine& machine) {
  std::string out;
  reader_.take(machine, *copy_);
  const Mode mode = copy_->mode == kVideoModeVga640x480 ? Mode::graphics : Mode::text;
  // mode_ starts as unknown and forget() sets it back, so a new page takes the same path as a mode
  // switch. State left in text_ or planes_ from an earlier spell in that mode is therefore not
  // compared against.
  const bool all = mode != mode_;
  if (all) {
    put_record(out, ScreenRecord::kMode);
    put8(out, mode == Mode::graphics ? 1 : 0);
  }
  mode_ = mode;
  if (mode == Mode::graphics) {
    graphics_records(copy_->vga, all, out);
  } else {
    text_records(*copy_, all, out);
  }
  return out;
}

void append_tone_record(std::string& out, uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) {
  put_record(out, ScreenRecord::kTone);
  put16(out, divisor);
  // The start goes out as a double, which holds whole tick counts exactly up to 2^53. Its bits are
  // copied into an integer so that put32 can write them low half first.
  const auto start = static_cast<double>(start_pit);
  uint64_t bits = 0;
  std::memcpy(&bits, &start, sizeof bits);
  put32(out, static_cast<uint32_t>(bits & 0xFFFFFFFF));
  put32(out, static_cast<uint32_t>(bits >> 32));
  // A longer duration is held at 4294967295 rather than wrapping round to a short one.
  put32(out, static_cast<uint32_t>(std::min<uint64_t>(duration_pit, UINT32_MAX)));
}

void append_title_record(std::string& out, std::string_view title) {
  put_record(out, ScreenRecord::kTitle);
  // The length has one byte: 256 would be written as 0, and the page would read the title's bytes
  // as records.
  const std::string_view kept = title.substr(0, 255);
  put8(out, static_cast<uint8_t>(kept.size()));
  out += kept;
}

void append_end_record(std::string& out, bool address_stays) {
  put_record(out, ScreenRecord::kEnd);
  put8(out, address_stays ? 1 : 0);
}

}  // namespace korvanta
