// The installer's fixed German texts, in code page 437 (ä 84h, ö 94h,
// ü 81h, Ü 9Ah, ß E1h). A hex escape is closed off with a new literal
// wherever a hex digit follows it.
#pragma once

#include <string_view>

namespace korvanta::texts {

// Title box, rows 2 to 4.
inline constexpr std::string_view kTitle = "K O R V A N T A";
inline constexpr std::string_view kYearNotice = "(c) 1994";  // 8 columns, 70-77
inline constexpr std::string_view kSubtitle = "Festplatten - Installation";
// 46 columns, 16-61.
inline constexpr std::string_view kContactLine = "Korvanta Software, Postfach 1994, 10115 Berlin";

// Prompts and hints on the status and message rows.
inline constexpr std::string_view kDrivePrompt =
    "Auf welcher Festplatte wollen Sie das KORVANTA Programm installieren :";
// "Gültige Festplatten sind C:, D:, E: und F:"
inline constexpr std::string_view kValidDrivesHint = "G\x81ltige Festplatten sind C:, D:, E: und F:";
inline constexpr std::string_view kEscPrompt = "[ESC] = Programmabbruch";
inline constexpr std::string_view kEnterPrompt = " [ENTER] = Start des Installationsprogramms       ";
// "Installation für "
inline constexpr std::string_view kInstallationFor = "Installation f\x81r ";
inline constexpr std::string_view kBytesFreeOnDisk = " Bytes frei auf Festplatte ";

// The introduction page, rows 9 to 20; rows 15 and 16 hold the drive
// letter between their two pieces.
inline constexpr std::string_view kIntroductionRows[12] = {
    " Dieses Installationsprogramm  kopiert das KORVANTA Programm  auf Ihre Fest- ",
    // "ausgewählt"
    " platte. Da Sie bereits die  Festplatte ausgew\x84hlt  haben, geschieht die In- ",
    " stallation jetzt automatisch, d. h.  es werden keine  weiteren Eingaben von ",
    // "benötigt", "während"
    " Ihnen ben\x94tigt. Sollte w\x84hrend  des Kopierens  der KORVANTA Programmdateien ",
    // "darüber"
    " ein Fehler auftreten, dann werden Sie vom Installationsprogramm dar\x81"
    "ber in- ",
    " formiert. Das Installationsprogramm richtet auf  der von Ihnen ausgew\x84hlten ",
    " Festplatte das  Unterverzeichnis  ",
    " dateien kopiert  werden. Weiterhin  wird im  Hauptverzeichnis ",
    // "daß"
    " KORVANTA.BAT installiert. Denken Sie bitte daran, da\xE1 das KORVANTA Programm ",
    " nur mit einem VGA-Videoadapter  und einer MAUS funktioniert, wobei der ent- ",
    " sprechende  MAUSTREIBER, wie  z. B. GMOUSE.COM oder GMOUSE.SYS, v o r  dem  ",
    // "muß"
    " Aufruf des KORVANTA Programmes geladen werden mu\xE1.                           ",
};
inline constexpr std::string_view kIntroductionRow15After = ":\\KORVANTA ein, in welches die Programm- ";
inline constexpr std::string_view kIntroductionRow16After = ":\\ die Datei ";

// The drive choice's results.
inline constexpr std::string_view kDriveNotFound =
    "Festplatte nicht gefunden !  [ENTER] = Neustart   [ESC] = Programmabbruch";
// "Nicht genügend freier Speicherplatz auf Festplatte "
inline constexpr std::string_view kNoRoomBandBefore =
    "           Nicht gen\x81gend freier Speicherplatz auf Festplatte ";
inline constexpr std::string_view kNoRoomBandAfter = ":              ";
// "Für die  komplette ..."
inline constexpr std::string_view kNoRoomLine1 =
    "F\x81r die  komplette Festplatten-Installation  wird ein  freier Speicherplatz ";
// "... benötigt. ..."
inline constexpr std::string_view kNoRoomLine2 = "von  850000 Bytes ben\x94tigt. Es wurden jedoch nur";
inline constexpr std::string_view kNoRoomLine2After = "freie Bytes auf der";
inline constexpr std::string_view kNoRoomLine3 = "angegebenen Festplatte ";
inline constexpr std::string_view kNoRoomLine3After = ": gefunden.";
inline constexpr std::string_view kProgramStopped = "Programm abgebrochen !";

// Start-up and verification.
inline constexpr std::string_view kNoDisketteDrive = "Kein Diskettenlaufwerk gefunden !";
// "Laufwerksnummer ungültig !"
inline constexpr std::string_view kInvalidSourceDrive = "Laufwerksnummer ung\x81ltig !";

// Directory, copies and success.
inline constexpr std::string_view kFolderMadeBefore = "Verzeichnis ";
inline constexpr std::string_view kFolderMadeAfter = ":\\KORVANTA erstellt";
inline constexpr std::string_view kProgressBefore = "\xBA  Datei ";  // ║
inline constexpr std::string_view kProgressInFolder = " in Verzeichnis ";
inline constexpr std::string_view kProgressIntoFolder = ":\\KORVANTA kopiert";
inline constexpr std::string_view kProgressIntoRoot = ":\\         kopiert";
// "... D U R C H G E F Ü H R T"
inline constexpr std::string_view kSuccessBand =
    "  I N S T A L L A T I O N   E R F O L G R E I C H   D U R C H G E F \x9A H R T   ";
inline constexpr std::string_view kStartLineBefore = "  Starten Sie das KORVANTA Programm durch Eingabe von ";
inline constexpr std::string_view kStartLineAfter = ":\\>KORVANTA            ";

// The error trap's messages and dialogs.
inline constexpr std::string_view kFolderExists =
    "Verzeichnis besteht bereits! [ENTER] = Weiter     [ESC] = Programmabbruch";
// "... genügend ..."
inline constexpr std::string_view kDiskFull =
    "Festplatte hat nicht gen\x81gend freien Speicherplatz. Programm abgebrochen !";
// A COPY that met a write-protected target: "... schreibgeschützt ..."
inline constexpr std::string_view kWriteProtected = "Festplatte ist schreibgesch\x81tzt. Programm abgebrochen !";
inline constexpr std::string_view kDiskettePrompt = "Diskette nicht eingelegt !              Zugriff wiederholen [j/n]";
inline constexpr std::string_view kDriveNotReady = "Laufwerk ist nicht bereit !";
inline constexpr std::string_view kFileBefore = "Datei ";
inline constexpr std::string_view kFileNotFoundAfter = " nicht gefunden !";
// "... beschädigt !"
inline constexpr std::string_view kDisketteDamaged =
    "Diskette ist besch\x84"
    "digt !";
inline constexpr std::string_view kFileDamagedAfter =
    " ist besch\x84"
    "digt !";

// The end screen's red band: "Drücken ... für ... Rückkehr".
inline constexpr std::string_view kPressAnyKey =
    "          Dr\x81"
    "cken Sie eine beliebige Taste f\x81r die R\x81"
    "ckkehr zum DOS !         ";

}  // namespace korvanta::texts
