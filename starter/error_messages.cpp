/*
 * Turns an error number into the starter's German message, as code page 437 bytes. Most messages
 * are fixed texts; two are put together around the current file's name by file_message. Umlauts
 * are written as hex escapes, and a literal is split after one when the next letter is itself a
 * hex digit, since the escape would swallow it: the "d" after 84h, for example.
 */
#include "starter/error_messages.h"

#include "console/error.h"

namespace korvanta {
namespace {

constexpr std::string_view kNoVga = " Keine VGA-Bildschirmkarte gefunden ! ";
constexpr std::string_view kOutOfMemory = " Nicht genug Speicherplatz ! ";
// " Unzulässige Dateinummer ! (FILES = zu klein ?) " (ä 84h)
constexpr std::string_view kBadFileNumber = " Unzul\x84ssige Dateinummer ! (FILES = zu klein ?) ";
// The blank at the end separates the file name; the suffixes bring their own blank in front.
constexpr std::string_view kFilePrefix = " Datei ";
constexpr std::string_view kNotFoundSuffix = " nicht gefunden ! ";
// " Unzulässiger Dateiname ! " (ä 84h)
constexpr std::string_view kBadFileName = " Unzul\x84ssiger Dateiname ! ";
constexpr std::string_view kDriveNotReady = " Keine Diskette / Klappe offen ! ";
constexpr std::string_view kMediaError = " Spur oder Sektor defekt ! ";
constexpr std::string_view kPathNotFound = " Suchweg (Pfad) existiert nicht ! ";
constexpr std::string_view kNoMouse = " Maustreiber nicht gefunden ! ";
constexpr std::string_view kBadParameters = " Falsche Eingabeparameter ! ";
// " ist beschädigt ! " (ä 84h)
constexpr std::string_view kDamagedSuffix =
    " ist besch\x84"
    "digt ! ";
constexpr std::string_view kUnspecified = " Nicht weiter spezifizierter Fehler ! ";

// The name goes in as given, neither shortened nor checked, so the length of the message depends
// on it. An empty name leaves two blanks in a row.
std::string file_message(std::string_view file, std::string_view suffix) {
  std::string message(kFilePrefix);
  message += file;
  message += suffix;
  return message;
}

}  // namespace

std::string starter_error_message(uint16_t number, std::string_view current_file) {
  // One message per number the starter knows; every other number gets the
  // last one.
  switch (number) {
    // Shares its text with kNoVgaAdapter: the starter reports an invalid argument as a missing VGA
    // card too.
    case error::kInvalidArgument:
      return std::string(kNoVga);
    case error::kOutOfMemory:
      return std::string(kOutOfMemory);
    case error::kBadFileNumber:
      return std::string(kBadFileNumber);
    case error::kFileNotFound:
      return file_message(current_file, kNotFoundSuffix);
    case error::kBadFileName:
      return std::string(kBadFileName);
    case error::kDriveNotReady:
      return std::string(kDriveNotReady);
    case error::kMediaError:
      return std::string(kMediaError);
    case error::kPathNotFound:
      return std::string(kPathNotFound);
    case error::kNoMouseDriver:
      return std::string(kNoMouse);
    case error::kNoVgaAdapter:
      return std::string(kNoVga);
    case error::kBadCommandLine:
      return std::string(kBadParameters);
    case error::kDamagedFile:
      return file_message(current_file, kDamagedSuffix);
    // Also catches numbers added to the error list later, until they get a case here.
    default:
      return std::string(kUnspecified);
  }
}

}  // namespace korvanta
