/*
 * Maps what a terminal sends to the words the PC's BIOS stores, by way of constant tables and
 * small searches over them. The decoder first turns a normal-form sequence, a key number or a
 * control byte into a key, then asks bios_key() for that key's word under the modifiers held. Each
 * search runs from the top and takes the first match, so a second row with the same search value
 * would never be reached. A failed search returns nullopt, and the caller decides whether that
 * drops the input or leads to another reading of it.
 */
#include "frontends/keys/key_sequences.h"

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

// In the sequence table these are the modifiers a sequence implies by itself. The decoder adds
// them to those in the parameters, so kPlain means that the sequence adds none, not that none are
// held.
constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kCtrlShift{.shift = true, .ctrl = true};

// Sequences of xterm, VT220, the Linux console and rxvt, in normal form.
constexpr SequenceKey kSequences[] = {
    // CSI with a final letter (xterm; parameters carry the modifiers).
    {"[A", PcKey::kUp, kPlain},
    {"[B", PcKey::kDown, kPlain},
    {"[C", PcKey::kRight, kPlain},
    {"[D", PcKey::kLeft, kPlain},
    {"[H", PcKey::kHome, kPlain},
    {"[F", PcKey::kEnd, kPlain},
    {"[P", PcKey::kF1, kPlain},
    {"[Q", PcKey::kF2, kPlain},
    {"[R", PcKey::kF3, kPlain},
    {"[S", PcKey::kF4, kPlain},
    {"[Z", PcKey::kTab, kShift},  // back tab
    // SS3 (xterm's cursor keys in application mode, F1-F4, the keypad).
    {"OA", PcKey::kUp, kPlain},
    {"OB", PcKey::kDown, kPlain},
    {"OC", PcKey::kRight, kPlain},
    {"OD", PcKey::kLeft, kPlain},
    {"OH", PcKey::kHome, kPlain},
    {"OF", PcKey::kEnd, kPlain},
    {"OP", PcKey::kF1, kPlain},
    {"OQ", PcKey::kF2, kPlain},
    {"OR", PcKey::kF3, kPlain},
    {"OS", PcKey::kF4, kPlain},
    {"OM", PcKey::kEnter, kPlain},
    {"Oj", PcKey::kKeypadMultiply, kPlain},
    {"Ok", PcKey::kKeypadAdd, kPlain},
    {"Om", PcKey::kKeypadSubtract, kPlain},
    {"On", PcKey::kKeypadDecimal, kPlain},
    {"Oo", PcKey::kKeypadDivide, kPlain},
    {"Op", PcKey::kKeypad0, kPlain},
    {"Oq", PcKey::kKeypad1, kPlain},
    {"Or", PcKey::kKeypad2, kPlain},
    {"Os", PcKey::kKeypad3, kPlain},
    {"Ot", PcKey::kKeypad4, kPlain},
    {"Ou", PcKey::kKeypad5, kPlain},
    {"Ov", PcKey::kKeypad6, kPlain},
    {"Ow", PcKey::kKeypad7, kPlain},
    {"Ox", PcKey::kKeypad8, kPlain},
    {"Oy", PcKey::kKeypad9, kPlain},
    // rxvt: Shift with the cursor keys as CSI a-d, Ctrl as SS3 a-d.
    {"[a", PcKey::kUp, kShift},
    {"[b", PcKey::kDown, kShift},
    {"[c", PcKey::kRight, kShift},
    {"[d", PcKey::kLeft, kShift},
    {"Oa", PcKey::kUp, kCtrl},
    {"Ob", PcKey::kDown, kCtrl},
    {"Oc", PcKey::kRight, kCtrl},
    {"Od", PcKey::kLeft, kCtrl},
    // The Linux console's F1-F5.
    {"[[A", PcKey::kF1, kPlain},
    {"[[B", PcKey::kF2, kPlain},
    {"[[C", PcKey::kF3, kPlain},
    {"[[D", PcKey::kF4, kPlain},
    {"[[E", PcKey::kF5, kPlain},
    // Numbered keys (VT220, xterm, the Linux console, rxvt, kitty).
    {"[1~", PcKey::kHome, kPlain},
    {"[2~", PcKey::kInsert, kPlain},
    {"[3~", PcKey::kDelete, kPlain},
    {"[4~", PcKey::kEnd, kPlain},
    {"[5~", PcKey::kPageUp, kPlain},
    {"[6~", PcKey::kPageDown, kPlain},
    {"[7~", PcKey::kHome, kPlain},
    {"[8~", PcKey::kEnd, kPlain},
    {"[11~", PcKey::kF1, kPlain},
    {"[12~", PcKey::kF2, kPlain},
    {"[13~", PcKey::kF3, kPlain},
    {"[14~", PcKey::kF4, kPlain},
    {"[15~", PcKey::kF5, kPlain},
    {"[17~", PcKey::kF6, kPlain},
    {"[18~", PcKey::kF7, kPlain},
    {"[19~", PcKey::kF8, kPlain},
    {"[20~", PcKey::kF9, kPlain},
    {"[21~", PcKey::kF10, kPlain},
    {"[23~", PcKey::kF11, kPlain},
    {"[24~", PcKey::kF12, kPlain},
};

// rxvt replaces the closing ~ of a numbered key by a byte that tells the modifiers: "[3$" is
// Shift+Delete, "[3^" Ctrl+Delete and "[3@" Delete with both.
struct RxvtSuffix {
  char final_byte;
  KeyModifiers modifiers;
};
// The ~ row adds no modifiers but is needed: a match here is what makes the decoder put the key
// number into the normal form. Without it "[3~" would be looked up as "[~" and not be found.
constexpr RxvtSuffix kRxvtSuffixes[] = {
    {'~', kPlain},
    {'$', kShift},
    {'^', kCtrl},
    {'@', kCtrlShift},
};

// Each row names either a key or a modifier, never both or neither; the decoder dereferences the
// key whenever the modifier is kNone, so a new row must keep to this. Several codes may share a
// key, as 8 and 127 do for Backspace and 13 and 57414 for Enter. Text keys have no row, and the
// decoder takes their code as a Unicode character.
constexpr KittyKey kKittyKeys[] = {
    {27, PcKey::kEscape, ModifierKey::kNone},
    {13, PcKey::kEnter, ModifierKey::kNone},
    {9, PcKey::kTab, ModifierKey::kNone},
    {127, PcKey::kBackspace, ModifierKey::kNone},
    {8, PcKey::kBackspace, ModifierKey::kNone},
    {57359, PcKey::kScrollLock, ModifierKey::kNone},
    {57362, PcKey::kPause, ModifierKey::kNone},
    {57399, PcKey::kKeypad0, ModifierKey::kNone},
    {57400, PcKey::kKeypad1, ModifierKey::kNone},
    {57401, PcKey::kKeypad2, ModifierKey::kNone},
    {57402, PcKey::kKeypad3, ModifierKey::kNone},
    {57403, PcKey::kKeypad4, ModifierKey::kNone},
    {57404, PcKey::kKeypad5, ModifierKey::kNone},
    {57405, PcKey::kKeypad6, ModifierKey::kNone},
    {57406, PcKey::kKeypad7, ModifierKey::kNone},
    {57407, PcKey::kKeypad8, ModifierKey::kNone},
    {57408, PcKey::kKeypad9, ModifierKey::kNone},
    {57409, PcKey::kKeypadDecimal, ModifierKey::kNone},
    {57410, PcKey::kKeypadDivide, ModifierKey::kNone},
    {57411, PcKey::kKeypadMultiply, ModifierKey::kNone},
    {57412, PcKey::kKeypadSubtract, ModifierKey::kNone},
    {57413, PcKey::kKeypadAdd, ModifierKey::kNone},
    {57414, PcKey::kEnter, ModifierKey::kNone},  // keypad Enter
    {57417, PcKey::kLeft, ModifierKey::kNone},
    {57418, PcKey::kRight, ModifierKey::kNone},
    {57419, PcKey::kUp, ModifierKey::kNone},
    {57420, PcKey::kDown, ModifierKey::kNone},
    {57421, PcKey::kPageUp, ModifierKey::kNone},
    {57422, PcKey::kPageDown, ModifierKey::kNone},
    {57423, PcKey::kHome, ModifierKey::kNone},
    {57424, PcKey::kEnd, ModifierKey::kNone},
    {57425, PcKey::kInsert, ModifierKey::kNone},
    {57426, PcKey::kDelete, ModifierKey::kNone},
    {57441, std::nullopt, ModifierKey::kLeftShift},
    {57442, std::nullopt, ModifierKey::kLeftCtrl},
    {57443, std::nullopt, ModifierKey::kLeftAlt},
    {57447, std::nullopt, ModifierKey::kRightShift},
    {57448, std::nullopt, ModifierKey::kRightCtrl},
    {57449, std::nullopt, ModifierKey::kRightAlt},
};

// A row gives either a key or the character that is typed with Ctrl to send the byte. The
// characters are the unshifted ones of a US keyboard, so 1Eh, Ctrl+^, is listed under 6 and 1Fh,
// Ctrl+_, under the minus sign. ESC has no row because the decoder takes it before it looks here.
constexpr ControlByte kControlBytes[] = {
    {0x00, std::nullopt, '2'},  // Ctrl+Space and Ctrl+@ send NUL
    {0x08, PcKey::kBackspace, 0}, {0x09, PcKey::kTab, 0},     {0x0A, PcKey::kEnter, 0},
    {0x0D, PcKey::kEnter, 0},     {0x1C, std::nullopt, '\\'}, {0x1D, std::nullopt, ']'},
    {0x1E, std::nullopt, '6'},    {0x1F, std::nullopt, '-'},  {0x7F, PcKey::kBackspace, 0},
};

// Character 0 tells a program that the scan code identifies the key. The parameter is an int so
// that sums such as kScanF1 + 1 can be passed without a cast at each row.
constexpr KeyStroke extended(int scan_code) { return KeyStroke{0, static_cast<uint8_t>(scan_code)}; }
// An all-zero word marks a combination that stores nothing; bios_key() turns it into nullopt.
constexpr KeyStroke kNoKey{0, 0};

// One row per key, with one word for each modifier form; rows are filled by position, so the order
// of the four strokes matters. F1 to F10 count up by one in every column, Shift from 54h to 5Dh
// for example, while F11 and F12 have codes outside those runs.
struct PcKeyWords {
  PcKey key;
  KeyStroke plain, shifted, with_ctrl, with_alt;
};

// The words the BIOS stores (INT 16h, function 00h) for keys without a
// character, with their Shift, Ctrl and Alt forms.
constexpr PcKeyWords kPcKeyWords[] = {
    {PcKey::kF1, extended(kScanF1), extended(0x54), extended(0x5E), extended(0x68)},
    {PcKey::kF2, extended(kScanF1 + 1), extended(0x55), extended(0x5F), extended(0x69)},
    {PcKey::kF3, extended(kScanF1 + 2), extended(0x56), extended(0x60), extended(0x6A)},
    {PcKey::kF4, extended(kScanF1 + 3), extended(0x57), extended(0x61), extended(0x6B)},
    {PcKey::kF5, extended(kScanF1 + 4), extended(0x58), extended(0x62), extended(0x6C)},
    {PcKey::kF6, extended(kScanF1 + 5), extended(0x59), extended(0x63), extended(0x6D)},
    {PcKey::kF7, extended(kScanF1 + 6), extended(0x5A), extended(0x64), extended(0x6E)},
    {PcKey::kF8, extended(kScanF1 + 7), extended(0x5B), extended(0x65), extended(0x6F)},
    {PcKey::kF9, extended(kScanF1 + 8), extended(0x5C), extended(0x66), extended(0x70)},
    {PcKey::kF10, extended(kScanF10), extended(0x5D), extended(0x67), extended(0x71)},
    {PcKey::kF11, extended(kScanF11), extended(0x87), extended(0x89), extended(0x8B)},
    {PcKey::kF12, extended(kScanF12), extended(0x88), extended(0x8A), extended(0x8C)},
    {PcKey::kUp, extended(kScanUp), extended(kScanUp), extended(0x8D), extended(0x98)},
    {PcKey::kDown, extended(kScanDown), extended(kScanDown), extended(0x91), extended(0xA0)},
    {PcKey::kLeft, extended(kScanLeft), extended(kScanLeft), extended(0x73), extended(0x9B)},
    {PcKey::kRight, extended(kScanRight), extended(kScanRight), extended(0x74), extended(0x9D)},
    {PcKey::kHome, extended(kScanHome), extended(kScanHome), extended(0x77), extended(0x97)},
    {PcKey::kEnd, extended(kScanEnd), extended(kScanEnd), extended(0x75), extended(0x9F)},
    {PcKey::kPageUp, extended(kScanPageUp), extended(kScanPageUp), extended(0x84), extended(0x99)},
    {PcKey::kPageDown, extended(kScanPageDown), extended(kScanPageDown), extended(0x76), extended(0xA1)},
    {PcKey::kInsert, extended(kScanInsert), extended(kScanInsert), extended(0x92), extended(0xA2)},
    {PcKey::kDelete, extended(kScanDelete), extended(kScanDelete), extended(0x93), extended(0xA3)},
    {PcKey::kEnter, {13, kScanEnter}, {13, kScanEnter}, {10, kScanEnter}, extended(kScanEnter)},
    {PcKey::kTab, {9, kScanTab}, extended(kScanTab), extended(0x94), extended(0xA5)},
    {PcKey::kBackspace, {8, kScanBackspace}, {8, kScanBackspace}, {0x7F, kScanBackspace}, extended(kScanBackspace)},
    {PcKey::kEscape, {27, kScanEscape}, {27, kScanEscape}, {27, kScanEscape}, extended(kScanEscape)},
    // The keypad with Num Lock on, as a terminal sends it: the digit with
    // the scan code of the cursor key it shares.
    {PcKey::kKeypad0, {'0', kScanInsert}, {'0', kScanInsert}, kNoKey, kNoKey},
    {PcKey::kKeypad1, {'1', kScanEnd}, {'1', kScanEnd}, kNoKey, kNoKey},
    {PcKey::kKeypad2, {'2', kScanDown}, {'2', kScanDown}, kNoKey, kNoKey},
    {PcKey::kKeypad3, {'3', kScanPageDown}, {'3', kScanPageDown}, kNoKey, kNoKey},
    {PcKey::kKeypad4, {'4', kScanLeft}, {'4', kScanLeft}, kNoKey, kNoKey},
    {PcKey::kKeypad5, {'5', 0x4C}, {'5', 0x4C}, kNoKey, kNoKey},
    {PcKey::kKeypad6, {'6', kScanRight}, {'6', kScanRight}, kNoKey, kNoKey},
    {PcKey::kKeypad7, {'7', kScanHome}, {'7', kScanHome}, kNoKey, kNoKey},
    {PcKey::kKeypad8, {'8', kScanUp}, {'8', kScanUp}, kNoKey, kNoKey},
    {PcKey::kKeypad9, {'9', kScanPageUp}, {'9', kScanPageUp}, kNoKey, kNoKey},
    {PcKey::kKeypadDecimal, {'.', kScanDelete}, {'.', kScanDelete}, kNoKey, kNoKey},
    {PcKey::kKeypadDivide, {'/', 0x35}, {'/', 0x35}, kNoKey, kNoKey},
    {PcKey::kKeypadMultiply, {'*', 0x37}, {'*', 0x37}, kNoKey, kNoKey},
    {PcKey::kKeypadSubtract, {'-', 0x4A}, {'-', 0x4A}, kNoKey, kNoKey},
    {PcKey::kKeypadAdd, {'+', 0x4E}, {'+', 0x4E}, kNoKey, kNoKey},
    // Pause and Scroll Lock store nothing; with Ctrl either is Break.
    {PcKey::kPause, kNoKey, kNoKey, kNoKey, kNoKey},
    {PcKey::kScrollLock, kNoKey, kNoKey, kNoKey, kNoKey},
};

// Both halves must be zero: a zero character alone is normal for function and cursor keys.
bool is_no_key(KeyStroke stroke) { return stroke.character == 0 && stroke.scan_code == 0; }

}  // namespace

// The parameter is one more than the sum of the modifier bits: 6 gives 5, which is Shift (1) and
// Ctrl (4), and 65 gives 64, Caps Lock. A value of 0 is taken as no modifiers, since subtracting
// from it would wrap around and set every bit. Bits not named here are ignored.
KeyModifiers modifiers_from_parameter(uint32_t value) {
  uint32_t bits = value > 0 ? value - 1 : 0;
  return KeyModifiers{
      .shift = (bits & 1) != 0, .alt = (bits & 2) != 0, .ctrl = (bits & 4) != 0, .caps_lock = (bits & 64) != 0};
}

// The whole string has to match, and case counts: "[A" is Up, while "[a" is rxvt's Shift+Up.
std::optional<SequenceKey> find_sequence_key(std::string_view normal_form) {
  for (const SequenceKey& entry : kSequences) {
    if (entry.sequence == normal_form) return entry;
  }
  return std::nullopt;
}

// A result says that the byte ends a numbered key, even when the modifiers in it are all false, as
// for ~. The caller must therefore test for a value and not for a modifier.
std::optional<KeyModifiers> rxvt_suffix_modifiers(char final_byte) {
  for (const RxvtSuffix& suffix : kRxvtSuffixes) {
    if (suffix.final_byte == final_byte) return suffix.modifiers;
  }
  return std::nullopt;
}

// No match is not an error: the decoder goes on to read the code as a character.
std::optional<KittyKey> find_kitty_key(uint32_t code) {
  for (const KittyKey& entry : kKittyKeys) {
    if (entry.code == code) return entry;
  }
  return std::nullopt;
}

std::optional<ControlByte> find_control_byte(uint8_t byte) {
  for (const ControlByte& entry : kControlBytes) {
    if (entry.byte == byte) return entry;
  }
  // The table has to be searched first, because 08h, 09h, 0Ah and 0Dh also lie in this range and
  // would turn into Ctrl with h, i, j and m. The remaining bytes count from a: 03h gives 'a' + 3 -
  // 1, which is c, and 1Ah gives z.
  if (byte >= 0x01 && byte <= 0x1A) {
    return ControlByte{byte, std::nullopt, static_cast<char>('a' + byte - 1)};
  }
  return std::nullopt;
}

std::optional<BiosKey> bios_key(PcKey key, KeyModifiers modifiers) {
  // Ctrl-Break is settled before the table, whose rows for these two keys are empty in every
  // column. It is the one result here with a break vector. With Alt held as well, the search goes
  // on to the empty row and the key gives nothing.
  if ((key == PcKey::kPause || key == PcKey::kScrollLock) && modifiers.ctrl && !modifiers.alt) {
    return BiosKey{KeyStroke{0, kScanCtrlBreak}, kVectorCtrlBreak};
  }
  for (const PcKeyWords& row : kPcKeyWords) {
    if (row.key != key) continue;
    // Only one form is used, and Alt wins over Ctrl, and Ctrl over Shift: F1 with Ctrl and Shift
    // stores 5Eh, and with Alt added 68h.
    KeyStroke stroke = modifiers.alt     ? row.with_alt
                       : modifiers.ctrl  ? row.with_ctrl
                       : modifiers.shift ? row.shifted
                                         : row.plain;
    // Keypad 5 with Ctrl ends here, for example: the key is known, but that combination has no
    // word, so the decoder reports no event.
    if (is_no_key(stroke)) return std::nullopt;
    return BiosKey{stroke, 0};
  }
  return std::nullopt;
}

}  // namespace korvanta
