/*
 * Feeds byte strings to a KeyDecoder and compares the keys that come out, each written as a short
 * text such as "8D00 C", so that a table of inputs and texts covers plain bytes, UTF-8, escape
 * sequences, garbage and terminal replies. Where an input is a list of strings, each string is one
 * burst, and the gap between two of them is a pause that decides whether ESC is a key or starts a
 * sequence. Other tests call the decoder step by step, to see modifier state carried from key to
 * key and to read from a real pipe.
 */
#include "frontends/keys/key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/keys/byte_source.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

using namespace std::string_literals;

// A key as "WORD flags": the BIOS word in hex, then C/A/S for Ctrl, Alt,
// Shift, "rep"/"rel" for repeat and release, "mod" for a modifier-only
// event and "brkNN" for a break vector.
std::string describe(const DecodedKey& key) {
  // Eight bytes hold either format: four hex digits, or the six characters of " brk1B", each with
  // the closing zero.
  char word[8];
  std::snprintf(word, sizeof word, "%04X", key.key.word());
  // Copied out at once, because the break vector below is written into the same buffer.
  std::string text = word;
  // The flags are added in a fixed order, so an expected text must keep it: "2E03 C rep brk23",
  // not "2E03 rep C brk23". A plain press adds no word of its own.
  if (key.ctrl) text += " C";
  if (key.alt) text += " A";
  if (key.shift) text += " S";
  if (key.kind == KeyEventKind::kRepeat) text += " rep";
  if (key.kind == KeyEventKind::kRelease) text += " rel";
  if (key.modifier_only) text += " mod";
  if (key.break_vector != 0) {
    std::snprintf(word, sizeof word, " brk%02X", key.break_vector);
    text += word;
  }
  return text;
}

// A call that yields no key does not end the loop, since dropped bytes yield none either. The loop
// ends when the source is used up and the decoder holds no bytes back, and the cap of 10000 calls
// turns a decoder that makes no progress into a failed comparison instead of a hang.
std::vector<std::string> decode_all(KeyDecoder& decoder, const ByteSource& source) {
  std::vector<std::string> keys;
  for (int call = 0; call < 10000 && (!source.at_end() || decoder.has_buffered_bytes()); ++call) {
    if (auto key = decoder.next(0)) keys.push_back(describe(*key));
  }
  return keys;
}

std::vector<std::string> decode_all(std::vector<std::string> bursts) {
  StringByteSource source(std::move(bursts));
  KeyDecoder decoder(source);
  return decode_all(decoder, source);
}

// Keeps control bytes out of the failure message, where a terminal would obey them: the bytes of
// the Up key are shown as "<1B>[A".
std::string printable(std::string_view bytes) {
  std::string out;
  // The byte must be unsigned: as a negative char, 0xC3 would be widened and print as FFFFFFC3
  // instead of C3.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

// The input goes in as a single burst. An empty list of keys says that the bytes are consumed
// without giving a key.
struct KeyCase {
  std::string input;
  std::vector<std::string> keys;
};

// Every case gets a decoder of its own, so no held modifier or half-read sequence reaches the next
// one.
void expect_cases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decode_all({c.input}), c.keys) << "input " << printable(c.input);
  }
}

// The high byte of a word is the scan code and the low byte the character: "a" gives 1E and 61,
// Ctrl-A the same scan code with 01. The s suffix keeps the zero byte, at which a plain literal
// would end, and the euro case is split in two because "\xac" would otherwise take the "a" as a
// further hex digit.
TEST(KeyDecoder, SingleBytesAndUtf8) {
  expect_cases({
      {"a", {"1E61"}},
      {"A", {"1E41 S"}},
      {"1", {"0231"}},
      {"!", {"0221 S"}},
      {" ", {"3920"}},
      {"\r", {"1C0D"}},
      {"\n", {"1C0D"}},
      {"\t", {"0F09"}},
      {"\x7f", {"0E08"}},
      {"\b", {"0E08"}},
      {"\001", {"1E01 C"}},
      {"\032", {"2C1A C"}},
      {"\035", {"1B1D C"}},
      {"\0"s, {"0300 C"}},
      {"\003", {"2E03 C brk23"}},  // Ctrl-C
      {"\034", {"0000 C brk1B"}},  // Ctrl-\ is Ctrl-Break
      // ä ö ü Ä Ö Ü ß at their German keys, é and ─ with scan code 0.
      {"\xc3\xa4", {"2884"}},
      {"\xc3\xb6", {"2794"}},
      {"\xc3\xbc", {"1A81"}},
      {"\xc3\x84", {"288E S"}},
      {"\xc3\x96", {"2799 S"}},
      {"\xc3\x9c", {"1A9A S"}},
      {"\xc3\x9f", {"0CE1"}},
      {"\xc3\xa9", {"0082"}},
      {"\xe2\x94\x80", {"00C4"}},
      // Outside code page 437: the euro sign and an emoji are dropped.
      {"\xe2\x82\xac"
       "a",
       {"1E61"}},
      {"\xf0\x9f\x98\x80", {}},
  });
}

// Within one burst, ESC and a following key are Alt with that key, and the character becomes 0:
// "a" is 1E61, ESC "a" is 1E00. A sequence opener with nothing after it is read the same way, as
// Alt+[ or Alt+Shift+O.
TEST(KeyDecoder, EscapeAloneAndAsAltPrefix) {
  expect_cases({
      {"\033", {"011B"}},
      {"\033\033", {"011B", "011B"}},
      {"\033a", {"1E00 A"}},
      {"\033A", {"1E00 A S"}},
      {"\0331", {"7800 A"}},
      {"\033-", {"8200 A"}},
      {"\033\r", {"1C00 A"}},
      {"\033\x7f", {"0E00 A"}},
      {"\033\xc3\xa4", {"2800 A"}},
      {"\033[", {"1A00 A"}},
      {"\033O", {"1800 A S"}},
      {"\033\033x", {"011B", "2D00 A"}},
  });
  // A pause after ESC makes it the Escape key whatever follows.
  EXPECT_EQ(decode_all({"\033", "a"}), (std::vector<std::string>{"011B", "1E61"}));
  // In one burst these three bytes are the Up key, 4800. Split after ESC they give Escape, "[" and
  // "A"; split after the bracket they give Alt+[ and "A".
  EXPECT_EQ(decode_all({"\033", "[A"}), (std::vector<std::string>{"011B", "1A5B", "1E41 S"}));
  EXPECT_EQ(decode_all({"\033[", "A"}), (std::vector<std::string>{"1A00 A", "1E41 S"}));
}

// These keys have no character, so the low byte is 00. The forms with "[" and with "O" must give
// the same word, as both do for Up, Home and End.
TEST(KeyDecoder, XtermCursorAndFunctionKeys) {
  expect_cases({
      {"\033[A", {"4800"}},   {"\033[B", {"5000"}},   {"\033[C", {"4D00"}},   {"\033[D", {"4B00"}},
      {"\033[H", {"4700"}},   {"\033[F", {"4F00"}},   {"\033OA", {"4800"}},   {"\033OH", {"4700"}},
      {"\033OF", {"4F00"}},   {"\033OP", {"3B00"}},   {"\033OQ", {"3C00"}},   {"\033OR", {"3D00"}},
      {"\033OS", {"3E00"}},   {"\033[15~", {"3F00"}}, {"\033[17~", {"4000"}}, {"\033[18~", {"4100"}},
      {"\033[19~", {"4200"}}, {"\033[20~", {"4300"}}, {"\033[21~", {"4400"}}, {"\033[23~", {"8500"}},
      {"\033[24~", {"8600"}}, {"\033[2~", {"5200"}},  {"\033[3~", {"5300"}},  {"\033[5~", {"4900"}},
      {"\033[6~", {"5100"}},  {"\033[Z", {"0F00 S"}},
  });
}

// The second parameter is 1 plus the sum of Shift 1, Alt 2 and Ctrl 4. In "1;5A" it leaves 4, so
// Up changes from 4800 to Ctrl's 8D00; in "1;7A" it leaves 6, Ctrl and Alt, and the word is Alt's
// 9800.
TEST(KeyDecoder, XtermModifiersGiveThePcWords) {
  expect_cases({
      {"\033[1;5A", {"8D00 C"}},
      {"\033[1;3B", {"A000 A"}},
      {"\033[1;2C", {"4D00 S"}},
      {"\033[1;5D", {"7300 C"}},
      {"\033[1;5H", {"7700 C"}},
      {"\033[1;5F", {"7500 C"}},
      {"\033[5;5~", {"8400 C"}},
      {"\033[6;3~", {"A100 A"}},
      {"\033[3;5~", {"9300 C"}},
      {"\033[2;3~", {"A200 A"}},
      {"\033[1;2P", {"5400 S"}},
      {"\033[1;5R", {"6000 C"}},
      {"\033[15;5~", {"6200 C"}},
      {"\033[21;3~", {"7100 A"}},
      {"\033[24;3~", {"8C00 A"}},
      {"\033[23;2~", {"8700 S"}},
      {"\033[1;7A", {"9800 C A"}},  // Alt goes before Ctrl
      {"\033O5P", {"5E00 C"}},
  });
}

// In the later cases the last byte carries the modifier: "$" is Shift, "^" Ctrl and "@" both,
// while lower-case letters mean Shift after "[" and Ctrl after "O". One more ESC in front adds
// Alt. The "x" after "24$" must come out as its own key, which shows that "$" ends the sequence.
TEST(KeyDecoder, Vt220LinuxConsoleAndRxvtForms) {
  expect_cases({
      {"\033[1~", {"4700"}},
      {"\033[4~", {"4F00"}},
      {"\033[11~", {"3B00"}},
      {"\033[12~", {"3C00"}},
      {"\033[13~", {"3D00"}},
      {"\033[14~", {"3E00"}},
      {"\033[[A", {"3B00"}},
      {"\033[[B", {"3C00"}},
      {"\033[[C", {"3D00"}},
      {"\033[[D", {"3E00"}},
      {"\033[[E", {"3F00"}},
      {"\033[7~", {"4700"}},
      {"\033[8~", {"4F00"}},
      {"\033[a", {"4800 S"}},
      {"\033[d", {"4B00 S"}},
      {"\033Oa", {"8D00 C"}},
      {"\033Od", {"7300 C"}},
      {"\033[2$", {"5200 S"}},
      {"\033[3^", {"9300 C"}},
      {"\033[11^", {"5E00 C"}},
      {"\033[13@", {"6000 C S"}},
      {"\033[24$"
       "x",
       {"8800 S", "2D78"}},
      {"\033\033[A", {"9800 A"}},
      {"\033\033OD", {"9B00 A"}},
  });
}

// The parameters after 27 are the modifier and the character code: "5;97" is Ctrl and "a", hence
// 1E01. Ctrl-C must raise its break in this form too.
TEST(KeyDecoder, ModifyOtherKeys) {
  expect_cases({
      {"\033[27;5;97~", {"1E01 C"}},
      {"\033[27;3;120~", {"2D00 A"}},
      {"\033[27;5;13~", {"1C0A C"}},
      {"\033[27;2;9~", {"0F00 S"}},
      {"\033[27;5;99~", {"2E03 C brk23"}},
      {"\033[27;6;65~", {"1E01 C S"}},
  });
}

// A colon after the modifier brings the event type, 2 for repeat and 3 for release. The modifier
// 65 leaves 64, Caps Lock, which makes the letter upper-case without setting Shift. The last code
// is 2 to the power of 32, one more than 32 bits hold, and must not wrap round to a valid key.
TEST(KeyDecoder, KittyKeysAndEventTypes) {
  expect_cases({
      {"\033[97u", {"1E61"}},
      {"\033[97;2u", {"1E41 S"}},
      {"\033[49;2u", {"0221 S"}},
      {"\033[97:65;2u", {"1E41 S"}},
      {"\033[97;5u", {"1E01 C"}},
      {"\033[97;3u", {"1E00 A"}},
      {"\033[97;65u", {"1E41"}},  // Caps Lock
      {"\033[97;1:3u", {"1E61 rel"}},
      {"\033[97;1:2u", {"1E61 rep"}},
      {"\033[99;5u", {"2E03 C brk23"}},
      {"\033[99;5:2u", {"2E03 C rep brk23"}},
      {"\033[99;5:3u", {"2E03 C rel"}},     // a release raises no break
      {"\033[57362;5u", {"0000 C brk1B"}},  // Ctrl+Pause is Ctrl-Break
      {"\033[92;5u", {"0000 C brk1B"}},
      {"\033[57362u", {}},
      {"\033[27u", {"011B"}},
      {"\033[13u", {"1C0D"}},
      {"\033[13;5u", {"1C0A C"}},
      {"\033[9;2u", {"0F00 S"}},
      {"\033[127u", {"0E08"}},
      {"\033[127;3u", {"0E00 A"}},
      {"\033[1;1:2A", {"4800 rep"}},
      {"\033[1;1:3A", {"4800 rel"}},
      {"\033[15;5:3~", {"6200 C rel"}},
      {"\033[57399u", {"5230"}},
      {"\033[57414u", {"1C0D"}},
      {"\033[57419u", {"4800"}},
      {"\033[228u", {"2884"}},
      {"\033[228;2u", {"288E S"}},
      {"\033[228;2;196u", {"288E S"}},
      {"\033[8364u", {}},
      {"\033[4294967296u", {}},
  });
}

// One decoder takes all the reports, because the flags of each key depend on those before it. The
// two Shift keys have a flag each; Ctrl and Alt have one for both sides, so Alt may be cleared
// only when neither side is held.
TEST(KeyDecoder, KittyModifierKeysTrackHeldState) {
  StringByteSource source(
      "\033[57441;2u"    // left Shift down
      "\033[57447;2u"    // right Shift down
      "\033[57441;2:3u"  // left Shift up, right still held
      "\033[57448;6u"    // right Ctrl down
      "\033[97;6u"       // Ctrl+Shift+A
      "\033[57448;2:3u"  // right Ctrl up
      "\033[57447;1:3u"  // right Shift up
      "\033[57443u"      // left Alt down, reported without its own bit
      "\033[57449;3u"    // right Alt down
      "\033[57443;3:3u"  // left Alt up, right still held
      "\033[57442;3u"    // left Ctrl down
      "\033[120;3u"s);   // Alt+X: the event says Ctrl is up after all
  KeyDecoder decoder(source);
  struct Step {
    std::string key;
    uint8_t flags;
  };
  // One step for each report above, in the same order. The flags are those after the report has
  // taken effect, so a released key no longer counts.
  const Step steps[] = {
      {"0000 S mod", kShiftLeft},
      {"0000 S mod", kShiftLeft | kShiftRight},
      {"0000 S rel mod", kShiftRight},
      {"0000 C S mod", kShiftRight | kShiftCtrl},
      {"1E01 C S", kShiftRight | kShiftCtrl},
      {"0000 S rel mod", kShiftRight},
      {"0000 rel mod", 0},
      {"0000 A mod", kShiftAlt},
      {"0000 A mod", kShiftAlt},
      {"0000 A rel mod", kShiftAlt},
      {"0000 C A mod", kShiftAlt | kShiftCtrl},
      {"2D00 A", kShiftAlt},
  };
  for (const Step& step : steps) {
    auto key = decoder.next(0);
    // Stops the test here, since the lines below read the optional's value.
    ASSERT_TRUE(key.has_value()) << step.key;
    EXPECT_EQ(describe(*key), step.key);
    EXPECT_EQ(key->shift_flags, step.flags) << step.key;
  }
  // The right Alt was never released, so it outlasts the last key.
  EXPECT_EQ(decoder.held_shift_flags(), kShiftAlt);
}

// A pause inside a sequence drops what came so far, and the next burst is read afresh: the "a"
// after "1;5" is a key and not the sequence's last byte. The same holds for a cut UTF-8 character,
// whose late last byte gives nothing.
TEST(KeyDecoder, PartialSequencesAfterAPause) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(decode_all({"\033[1;5", "a"}), Keys{"1E61"});
  EXPECT_EQ(decode_all({"\033[1;5"}), Keys{});
  EXPECT_EQ(decode_all({"\033[[", "A"}), Keys{"1E41 S"});
  EXPECT_EQ(decode_all({"\xc3", "a"}), Keys{"1E61"});
  EXPECT_EQ(decode_all({"\xe2\x94", "\x80"}), Keys{});
  EXPECT_EQ(decode_all({"\033\033", "[A"}), (Keys{"011B", "011B", "1A5B", "1E41 S"}));
}

// Most cases end in a key that must survive, which shows that the decoder drops the bad bytes and
// no more. An ESC or Ctrl-C inside a sequence breaks it off and counts itself, and the "(" after a
// lone 0xC3 is kept.
TEST(KeyDecoder, GarbageIsConsumedAndDropped) {
  expect_cases({
      {"\033[1;5\033[A", {"4800"}},
      {"\033[1;5\003", {"2E03 C brk23"}},
      {"\033[99;99;99;99;99;99zx", {"2D78"}},
      {"\033[<0;10;5Mx", {"2D78"}},
      {"\033[200~x", {"2D78"}},
      {"\033[" + std::string(1000, '1') + "Ax", {"2D78"}},
      {"\033[27;5~", {}},
      {"\033[1 q", {}},
      {"\033[@", {}},
      {"\033[1:2:3:4:5;1:2:3:4;3;4;5;6Ax", {"4800 rep", "2D78"}},
      {"\xff\xfe\x80", {}},
      {"\xc3\x28", {"0A28 S"}},
      {"\xe0\x80\x80", {}},
      {"\xed\xa0\x80", {}},
      {"\033[1;5\xc3\xa4", {"2884"}},
  });
}

TEST(KeyDecoder, TerminalRepliesAreNoKeys) {
  StringByteSource source("\033[?9u\033[?62;22cq"s);
  KeyDecoder decoder(source);
  // The replies are filled in while the bytes are decoded, so this must come before the two checks
  // below.
  EXPECT_EQ(decode_all(decoder, source), std::vector<std::string>{"1071"});
  EXPECT_EQ(decoder.replies().kitty_flags, 9u);
  EXPECT_TRUE(decoder.replies().device_attributes);
}

TEST(FdByteSource, ReadsAPipeUntilItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FdByteSource source(fds[0]);
  KeyDecoder decoder(source);
  // The pipe is empty but its write end is open: no key, and no end of input yet.
  EXPECT_FALSE(decoder.next(0).has_value());
  ASSERT_EQ(write(fds[1], "\033[1;5A", 6), 6);
  auto key = decoder.next(0);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(describe(*key), "8D00 C");
  // Only closing the write end lets a read meet the end of the pipe. The next call then finds it,
  // and at_end is true afterwards.
  close(fds[1]);
  EXPECT_FALSE(decoder.next(0).has_value());
  EXPECT_TRUE(source.at_end());
  close(fds[0]);
}

}  // namespace
}  // namespace korvanta
