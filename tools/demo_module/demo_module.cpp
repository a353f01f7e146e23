// The demo main module, packed as KORVANTA.OVL: it shows that the hand-over
// worked. The screen the starter left (its second title picture) stays
// until a key; then a framed text screen shows the hand-over block's ten
// fields as stored, one row each ("mFirst = 10"); after another key the
// three break-key vectors go back to what the block says they were before
// the starter, the screen is cleared, and the module ends.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/dos_vector_calls.h"
#include "console/interrupt_calls.h"
#include "console/key_input.h"
#include "frontends/launcher.h"
#include "platform/function_numbers.h"
#include "platform/text_colours.h"

namespace korvanta {
namespace {

// "Übergabe an das Hauptmodul" (Ü 9Ah)
constexpr std::string_view kTitle =
    " \x9A"
    "bergabe an das Hauptmodul ";
// "Übergabeblock des Starters:" (Ü 9Ah)
constexpr std::string_view kHeading =
    "\x9A"
    "bergabeblock des Starters:";
// "Bitte eine Taste drücken" (ü 81h)
constexpr std::string_view kPrompt =
    "Bitte eine Taste dr\x81"
    "cken";

constexpr char kTopLeft = '\xC9';         // ╔
constexpr char kTopRight = '\xBB';        // ╗
constexpr char kBottomLeft = '\xC8';      // ╚
constexpr char kBottomRight = '\xBC';     // ╝
constexpr char kDoubleBar = '\xCD';       // ═
constexpr char kDoubleSide = '\xBA';      // ║
constexpr char kSingleBar = '\xC4';       // ─
constexpr char kSeparatorLeft = '\xC7';   // ╟
constexpr char kSeparatorRight = '\xB6';  // ╢

constexpr int kFrameTop = 3;
constexpr int kFrameBottom = 22;
constexpr int kFrameLeft = 16;
constexpr int kFrameInside = 48;  // columns 17-64
constexpr int kHeadingRow = 5;
constexpr int kFirstFieldRow = 7;
constexpr int kFieldColumn = 22;
constexpr int kSeparatorRow = 18;
constexpr int kPromptRow = 20;
constexpr int kFrameColour = kWhite, kTextColour = kWhite, kTitleColour = kYellow, kBackground = kBlue;

// The hand-over block's fields in their order: little-endian, signed.
struct BlockField {
  std::string_view name;
  int offset_bytes;
  int width_bytes;
};
constexpr BlockField kFields[] = {
    {"mFirst", 0, 2},
    {"mSecond", 2, 2},
    {"mGiven", 4, 2},
    {"mDefaulted", 6, 2},
    {"oldCtrlCSegment", 8, 4},
    {"oldCtrlCOffset", 12, 4},
    {"oldCtrlBreakSegment", 16, 4},
    {"oldCtrlBreakOffset", 20, 4},
    {"oldPrintScreenSegment", 24, 4},
    {"oldPrintScreenOffset", 28, 4},
};

int32_t field_value(const Machine& machine, const BlockField& field) {
  const uint8_t* block = machine.state().hand_over_block;
  uint32_t value = 0;
  for (int i = field.width_bytes - 1; i >= 0; --i) value = (value << 8) | block[field.offset_bytes + i];
  if (field.width_bytes == 2) return static_cast<int16_t>(value);
  return static_cast<int32_t>(value);
}

void wait_for_key(KeyInput& keys) {
  while (keys.read_key().empty()) {
  }
}

// The text mode through the BIOS, before the console starts: the module's
// console then begins in it, so its end leaves the block screen standing.
void switch_to_text_mode(Machine& machine) {
  const uint8_t mode = adapter_is_monochrome(machine.settings().adapter) ? kVideoModeTextMono : kVideoModeTextGrey80;
  InterruptCalls calls(machine);
  calls.set_register(kCellAx, function_ax(video_function::kSetMode, mode));
  calls.call_interrupt(kVectorVideo);
}

void write_at(TextConsole& text, int row, int column, std::string_view line, int colour) {
  text.set_colour(colour, kBackground);
  text.move_cursor(row, column);
  text.write_text(line);
}

void draw_frame(TextConsole& text) {
  const std::string inside(kFrameInside, ' ');
  write_at(text, kFrameTop, kFrameLeft, kTopLeft + std::string(kFrameInside, kDoubleBar) + kTopRight, kFrameColour);
  for (int row = kFrameTop + 1; row < kFrameBottom; ++row) {
    write_at(text, row, kFrameLeft, kDoubleSide + inside + kDoubleSide, kFrameColour);
  }
  write_at(text, kSeparatorRow, kFrameLeft, kSeparatorLeft + std::string(kFrameInside, kSingleBar) + kSeparatorRight,
           kFrameColour);
  write_at(text, kFrameBottom, kFrameLeft, kBottomLeft + std::string(kFrameInside, kDoubleBar) + kBottomRight,
           kFrameColour);
  const int title_column = kFrameLeft + 1 + (kFrameInside - static_cast<int>(kTitle.size())) / 2;
  write_at(text, kFrameTop, title_column, kTitle, kTitleColour);
}

void show_block(Console& console) {
  TextConsole& text = console.text;
  text.set_colour(kTextColour, kBackground);
  text.clear_screen();
  draw_frame(text);
  write_at(text, kHeadingRow, kFrameLeft + 3, kHeading, kTextColour);
  int row = kFirstFieldRow;
  for (const BlockField& field : kFields) {
    const std::string line = std::string(field.name) + " = " + std::to_string(field_value(console.machine(), field));
    write_at(text, row++, kFieldColumn, line, kTextColour);
  }
  const int prompt_column = kFrameLeft + 1 + (kFrameInside - static_cast<int>(kPrompt.size())) / 2;
  write_at(text, kPromptRow, prompt_column, kPrompt, kTitleColour);
}

// DOS function 25h for each break vector, with the block's low 16 bits.
void restore_break_vectors(Console& console) {
  struct SavedVector {
    uint8_t vector;
    const BlockField& segment;
    const BlockField& offset;
  };
  const SavedVector kSaved[] = {{kVectorCtrlC, kFields[4], kFields[5]},
                                {kVectorCtrlBreak, kFields[6], kFields[7]},
                                {kVectorPrintScreen, kFields[8], kFields[9]}};
  InterruptCalls& calls = console.interrupts;
  for (const SavedVector& saved : kSaved) {
    set_vector_through_dos(calls, saved.vector,
                           {static_cast<uint16_t>(field_value(console.machine(), saved.segment)),
                            static_cast<uint16_t>(field_value(console.machine(), saved.offset))});
  }
}

int demo_module(Machine& machine) {
  KeyInput first_keys(machine);
  wait_for_key(first_keys);
  switch_to_text_mode(machine);
  Console console(machine);
  return console.program.run(0, [&](int) {
    show_block(console);
    wait_for_key(console.keys);
    restore_break_vectors(console);
    // The prompt that follows starts on a clear screen at the top, in
    // DOS's own grey on black, not inside the block's frame.
    console.text.set_colour(kLightGrey, kBlack);
    console.text.clear_screen();
  });
}

}  // namespace
}  // namespace korvanta

int main(int argc, char** argv) {
  return korvanta::launch_program(argc, argv, {"KORVANTA.OVL", KORVANTA_DEMO_MODULE_MEMORY_BYTES},
                                  korvanta::demo_module);
}
