/*
 * Holds the German read-me, the order form and the start batch file as constants, and turns texts
 * into the bytes of their DOS files. The first two are kept in UTF-8 with plain line feeds, so
 * they go through to_cp437_text first; padded_text then brings a finished byte string to an exact
 * file size. The order matters, because conversion changes the length: a letter such as ä shrinks
 * from two bytes to one, while a line feed grows to two. Both functions report failure through an
 * empty optional and share no state.
 */
#include "tools/mkdist/text_files.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace korvanta {
namespace {

// Pairs one code point with the single byte that stands for it in the output.
struct Cp437Letter {
  char32_t code_point;
  char byte;
};

// The characters beyond ASCII that the texts use, and their bytes.
constexpr std::array<Cp437Letter, 11> kLetters = {{
    {U'\u00E4', '\x84'},  // ä
    {U'\u00F6', '\x94'},  // ö
    {U'\u00FC', '\x81'},  // ü
    {U'\u00C4', '\x8E'},  // Ä
    {U'\u00D6', '\x99'},  // Ö
    {U'\u00DC', '\x9A'},  // Ü
    {U'\u00DF', '\xE1'},  // ß
    {U'\u2500', '\xC4'},  // ─
    {U'\u2550', '\xCD'},  // ═
    {U'\u00A7', '\x15'},  // §
    {U'\u00B7', '\xFA'},  // ·
}};

// One UTF-8 sequence at `at`; U+FFFD for a broken one.
char32_t decode_utf8(std::string_view text, size_t& at) {
  // Goes through uint8_t because plain char may be signed, and a negative value would spoil the
  // comparisons and shifts below.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t first = byte(at++);
  if (first < 0x80) return first;
  // The lead byte tells how many continuation bytes follow. A value from 0x80 to 0xBF is itself a
  // continuation byte and cannot start a sequence, hence -1.
  int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
  // Checked before the loop reads on, so a sequence cut off by the end of the text is not read
  // past its end.
  if (more < 0 || at + static_cast<size_t>(more) > text.size()) return U'\uFFFD';
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // more bytes. For ä (C3 A4) this gives 3, and the loop makes it 3 * 64 + 0x24 = 0xE4.
  char32_t code_point = first & (0x3F >> more);
  for (; more > 0; --more) {
    // The offending byte is not consumed; `at` stays on it.
    if ((byte(at) & 0xC0) != 0x80) return U'\uFFFD';
    code_point = (code_point << 6) | (byte(at++) & 0x3F);
  }
  return code_point;
}

// A character used here beyond printable ASCII needs an entry in kLetters, or converting the whole
// text fails. The text starts right after the opening parenthesis, so the file has no blank first
// line.
constexpr std::string_view kReadme = R"(KORVANTA
════════

Willkommen bei KORVANTA! Diese Datei beschreibt die Installation und den
Start der Anwendung. Bitte lesen Sie sie vollständig, bevor Sie beginnen.


1. Was Sie brauchen
───────────────────

  · einen IBM-kompatiblen PC mit einer Festplatte
  · eine VGA-Grafikkarte (640 x 480 Bildpunkte in 16 Farben)
  · eine Maus mit geladenem Maustreiber
  · MS-DOS ab Version 2.0
  · mindestens 850000 Bytes freien Platz auf der Festplatte


2. Installation
───────────────

Legen Sie die Programmdiskette in das Laufwerk A: und starten Sie dort
das Installationsprogramm. Es prüft zuerst alle Dateien der Diskette. Danach
wählen Sie die Festplatte (C:, D:, E: oder F:), auf die KORVANTA kopiert
werden soll. Das Programm legt dort das Verzeichnis \KORVANTA an, kopiert
alle Dateien hinein und schreibt die Stapeldatei KORVANTA.BAT in das
Hauptverzeichnis der Festplatte.

Brechen Sie die Installation nicht ab, solange Dateien kopiert werden.
Meldet das Programm einen Fehler, folgen Sie den Hinweisen auf dem
Bildschirm; Sie können den Kopiervorgang dann wiederholen.


3. Start
────────

Geben Sie im Hauptverzeichnis der Festplatte ein:

    KORVANTA

Die Stapeldatei wechselt in das Verzeichnis \KORVANTA und startet dort
das Programm. Nach zwei Titelbildern erscheint das Hauptmenü.

Beim Start können Sie zwei Schalter angeben:

    /V          überspringt die Prüfung der Grafikkarte. Nur verwenden,
                wenn Ihre Karte VGA-kompatibel ist, aber nicht erkannt
                wird.
    /Mxx:yy     übergibt dem Hauptprogramm zwei Zahlen von 1 bis 32767,
                zum Beispiel KORVANTA /M10:20 (das sind auch die Werte,
                die ohne den Schalter gelten).


4. Meldungen beim Start
───────────────────────

Das Programm prüft vor dem Start die Maus, die Grafikkarte und die
installierten Dateien. Fehlt eine Datei oder ist sie beschädigt, meldet
es die betroffene Datei. Installieren Sie KORVANTA dann bitte erneut von
der Originaldiskette.

Ohne geladenen Maustreiber startet KORVANTA nicht. Laden Sie den Treiber,
der mit Ihrer Maus geliefert wurde (zum Beispiel MOUSE.COM), am besten
gleich in der Datei AUTOEXEC.BAT.


5. Die Dateien
──────────────

    KORVANTA.EXE    Startprogramm
    KORVANTA.OVL    Hauptprogramm
    KORVANTE.OVL    Programmteil für Erweiterungen
    KORVANTA.DAT    Grunddaten
    KORV_001.DAT    erstes Titelbild
    KORV_002.DAT    zweites Titelbild
    KORV_003.DAT    Datenbestand 1
    KORV_004.DAT    Datenbestand 2
    KORV_005.DAT    Datenbestand 3
    KORV_006.DAT    Datenbestand 4
    DEMO.EXE        Vorführprogramm
    DEMO-1.KOR      Beispiel 1 zum Vorführprogramm
    DEMO-2.KOR      Beispiel 2 zum Vorführprogramm
    DEMO-3.KOR      Beispiel 3 zum Vorführprogramm
    KORVANTA.TXT    diese Datei
    BESTELL.TXT     Bestellschein
    KORVANTA.BAT    Stapeldatei zum Start (im Hauptverzeichnis)

Verändern, löschen oder benennen Sie keine dieser Dateien um: das
Startprogramm prüft sie bei jedem Start.


6. Bestellung und Kundendienst
──────────────────────────────

Die Datei BESTELL.TXT enthält einen Bestellschein für weitere Lizenzen
und für Erweiterungen. Drucken Sie sie aus, zum Beispiel mit

    COPY BESTELL.TXT PRN

füllen Sie sie aus und schicken Sie sie uns per Post.

Bei Fragen hilft Ihnen unser Kundendienst gern weiter. Halten Sie bitte
Ihre Lizenznummer und die Versionsnummer Ihres DOS bereit.


§ Lizenz: Das Programm darf auf einem Rechner zur gleichen Zeit benutzt
werden. Sicherungskopien für den eigenen Gebrauch sind erlaubt.

Viel Freude mit KORVANTA!

)";

// The columns line up by characters, not by UTF-8 bytes: "Straße" has seven bytes here but six in
// the converted file, where its colon falls in line with the others.
constexpr std::string_view kOrderForm = R"(BESTELLSCHEIN KORVANTA
══════════════════════

Absender:

  Name, Vorname  : ____________________________________________
  Firma          : ____________________________________________
  Straße, Nr.    : ____________________________________________
  PLZ, Ort       : ____________________________________________
  Telefon        : ____________________________________________
  Lizenznummer   : ____________________________________________

Hiermit bestelle ich:

  Anzahl  Artikel                                       Preis
  ──────  ────────────────────────────────────────  ──────────
  ______  KORVANTA, weitere Einzellizenz             __________
  ______  KORVANTA Erweiterungsmodul                 __________
  ______  Handbuch, gedruckt                         __________
  ______  Programmdisketten 3,5 Zoll                 __________
                                                    ──────────
                                           Summe:   __________

Zahlungsweise:  [ ] Vorkasse   [ ] Nachnahme   [ ] Rechnung

Datum: ______________    Unterschrift: ____________________________

Bitte vollständig ausfüllen und per Post zurücksenden.
)";

// Already in its final form with CR LF. It must not pass through to_cp437_text, which would refuse
// the carriage return as U+000D.
constexpr std::string_view kBatchFile = "@ECHO OFF\r\nCD \\KORVANTA\r\nKORVANTA %1 %2\r\nCD \\\r\n";
// Stops the build when an edit changes the length of the batch file.
static_assert(kBatchFile.size() == 47);

// With CR LF a full padding line takes 80 bytes.
constexpr size_t kPadLineBlanks = 78;

}  // namespace

// Decodes one character at a time, with decode_utf8 moving `at` forward, and gives up at the first
// character it cannot place. An empty input yields an empty string, not an empty optional; `bad`
// is written only on failure.
std::optional<std::string> to_cp437_text(std::string_view utf8, std::string& bad) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t code_point = decode_utf8(utf8, at);
    if (code_point == U'\n') {
      out += "\r\n";
    } else if (code_point >= 0x20 && code_point < 0x7F) {
      out += static_cast<char>(code_point);
    } else {
      // Control characters other than the line feed, such as a tab, also arrive here and are
      // refused, as is the U+FFFD of a broken sequence.
      const Cp437Letter* found = nullptr;
      for (const Cp437Letter& letter : kLetters) {
        if (letter.code_point == code_point) found = &letter;
      }
      if (!found) {
        char name[16];
        // At least four hexadecimal digits, so a tab is named U+0009.
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
        bad = name;
        return std::nullopt;
      }
      out += found->byte;
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> padded_text(const std::string& text, uint32_t size_bytes) {
  if (text.size() > size_bytes) return std::nullopt;
  std::vector<uint8_t> out(text.begin(), text.end());
  size_t left = size_bytes - out.size();
  // The bytes in `out` plus `left` always make size_bytes. With 100 bytes missing, the first round
  // adds 80 and the second 20, which are 18 blanks and CR LF; with 81 missing, one blank ends the
  // file.
  while (left > 0) {
    // A line of blanks and CR LF; a last single byte is one blank.
    const size_t line = std::min(left, kPadLineBlanks + 2);
    if (line < 2) {
      out.push_back(' ');
    } else {
      out.insert(out.end(), line - 2, ' ');
      out.push_back('\r');
      out.push_back('\n');
    }
    left -= line;
  }
  return out;
}

// The views point at constants that last as long as the program, so callers may keep them.
std::string_view readme_text() { return kReadme; }
std::string_view order_form_text() { return kOrderForm; }
std::string_view batch_file_text() { return kBatchFile; }

}  // namespace korvanta
