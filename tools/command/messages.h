// What the command interpreter says, in German and in code page 437, as a
// German DOS says it. Escapes: ä 84h, ö 94h, ü 81h, Ä 8Eh, Ö 99h, Ü 9Ah.
#pragma once

#include <string_view>

namespace korvanta::message {

// Reading a command line.
inline constexpr std::string_view kSyntaxError = "Syntaxfehler";
inline constexpr std::string_view kNoPipes = "Pipes werden nicht unterst\x81tzt";  // ü
inline constexpr std::string_view kParameterMissing = "Erforderlicher Parameter fehlt";
inline constexpr std::string_view kTooManyParameters = "Zu viele Parameter - ";
inline constexpr std::string_view kInvalidSwitch = "Ung\x81ltiger Schalter - ";                          // ü
inline constexpr std::string_view kNoConcatenation = "Verketten von Dateien wird nicht unterst\x81tzt";  // ü

// Running a command.
inline constexpr std::string_view kBadCommand = "Ung\x81ltiger Befehl oder Dateiname";  // ü
inline constexpr std::string_view kFileNotFound = "Datei nicht gefunden";
inline constexpr std::string_view kNameSeparator = " - ";  // "Datei nicht gefunden - A.TXT"
inline constexpr std::string_view kPathNotFound = "Pfad nicht gefunden";
inline constexpr std::string_view kInvalidDrive = "Ung\x81ltige Laufwerksangabe";   // ü
inline constexpr std::string_view kInvalidDirectory = "Ung\x81ltiges Verzeichnis";  // ü
inline constexpr std::string_view kAccessDenied = "Zugriff verweigert";
inline constexpr std::string_view kDriveNotReady = "Laufwerk nicht bereit";
inline constexpr std::string_view kMediaError = "Fehler beim Lesen oder Schreiben";
inline constexpr std::string_view kTooManyFiles =
    "Zu viele Dateien ge\x94"
    "ffnet";  // ö
inline constexpr std::string_view kGeneralFailure = "Allgemeiner Fehler";
inline constexpr std::string_view kWriteProtected = "Datentr\x84ger ist schreibgesch\x81tzt";          // ä ü
inline constexpr std::string_view kNoWildcards = "Platzhalter (* und ?) werden nicht unterst\x81tzt";  // ü
inline constexpr std::string_view kNoInputRedirection =
    "Eingabeumleitung (<) wird f\x81r Programme nicht unterst\x81tzt";                          // ü ü
inline constexpr std::string_view kProgramFailed = "Programm kann nicht ausgef\x81hrt werden";  // ü
inline constexpr std::string_view kNotEnoughMemory = "Nicht gen\x81gend Arbeitsspeicher";       // ü
// Ctrl-C or Ctrl-Break while a batch file runs.
inline constexpr std::string_view kEndBatchQuestion = "Stapelverarbeitung abbrechen (J/N)?";
// A batch file over the 1 MiB the interpreter reads: "Stapeldatei zu groß - LAUF.BAT".
inline constexpr std::string_view kBatchTooBig = "Stapeldatei zu gro\xE1";  // ß
// A program that a signal ended: "Programm abgebrochen - C:\KORVANTA\KORVANTA.EXE".
inline constexpr std::string_view kProgramStopped = "Programm abgebrochen";

// COPY.
inline constexpr std::string_view kOneFileCopied = "        1 Datei(en) kopiert";
inline constexpr std::string_view kNoFileCopied = "        0 Datei(en) kopiert";
inline constexpr std::string_view kDiskFull = "Nicht gen\x81gend Speicherplatz auf dem Datentr\x84ger";  // ü ä
inline constexpr std::string_view kCopyOntoItself = "Datei kann nicht auf sich selbst kopiert werden";

// DEL, MD, RD, REN.
// "Alle Dateien im Verzeichnis werden gelöscht!", before DEL of "*.*".
inline constexpr std::string_view kAllFilesDeleted = "Alle Dateien im Verzeichnis werden gel\x94scht!";  // ö
inline constexpr std::string_view kAreYouSure = "Sind Sie sicher (J/N)?";
inline constexpr std::string_view kCannotMakeDirectory = "Verzeichnis kann nicht erstellt werden";
inline constexpr std::string_view kCannotRemoveDirectory =
    "Ung\x81ltiger Pfad, kein Verzeichnis oder Verzeichnis nicht leer";  // ü
inline constexpr std::string_view kCannotRemoveCurrent = "Aktuelles Verzeichnis kann nicht entfernt werden";
inline constexpr std::string_view kDuplicateOrNotFound = "Doppelter Dateiname oder Datei nicht gefunden";
// REN's new name with a drive or a folder: "Ungültiger Parameter - C:\X.TXT".
inline constexpr std::string_view kInvalidParameter = "Ung\x81ltiger Parameter - ";  // ü

// ECHO, VER, DIR.
inline constexpr std::string_view kEchoIsOn = "ECHO ist eingeschaltet";
inline constexpr std::string_view kEchoIsOff = "ECHO ist ausgeschaltet";
inline constexpr std::string_view kVersionPrefix = "DOS Version ";
inline constexpr std::string_view kVolumeWithoutLabel = " Datentr\x84ger in Laufwerk ";  // ä
inline constexpr std::string_view kHasNoLabel = " hat keine Bezeichnung";
inline constexpr std::string_view kHasLabel = " ist ";  // then the label
inline constexpr std::string_view kDirectoryOf = " Verzeichnis von ";
inline constexpr std::string_view kFilesSuffix = " Datei(en)";
inline constexpr std::string_view kBytesSuffix = " Bytes";
inline constexpr std::string_view kBytesFreeSuffix = " Bytes frei";
inline constexpr std::string_view kDirectoryMark = "<DIR>";
inline constexpr std::string_view kPressAnyKey =
    "Eine beliebige Taste dr\x81"
    "cken . . .";  // ü

}  // namespace korvanta::message
