#include "tests/e2e/installer_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

struct Made {
  const char* name;
  size_t size;
  const char* text;  // the text the installer looks for, or null
  size_t offset;
};

// Sizes and texts of every file but the starter.
const Made kMade[] = {
    {"KORVANTA.OVL", 117993, nullptr, 0},
    {"KORVANTE.OVL", 87023, nullptr, 0},
    {"DEMO.EXE", 68230, nullptr, 0},
    {"DEMO-1.KOR", 284, "KOR1", 0},
    {"DEMO-2.KOR", 284, "KOR1", 0},
    {"DEMO-3.KOR", 284, "KOR1", 0},
    {"KORVANTA.DAT", 852, "KOR1", 0},
    {"KORV_001.DAT", 57082, "KORV_001.DAT", 0},
    {"KORV_002.DAT", 88122, "KORV_002.DAT", 0},
    {"KORV_003.DAT", 64836, "KORV_003.DAT", 7},
    {"KORV_004.DAT", 58868, "KORV_004.DAT", 7},
    {"KORV_005.DAT", 58116, "KORV_005.DAT", 7},
    {"KORV_006.DAT", 53792, "KORV_006.DAT", 7},
    {"KORVANTA.TXT", 47226, nullptr, 0},
    {"BESTELL.TXT", 1606, nullptr, 0},
    {"KORVANTA.BAT", 47, nullptr, 0},
};

}  // namespace

const std::vector<SourceFile>& source_files() {
  static const std::vector<SourceFile> files = [] {
    std::vector<SourceFile> list{{"KORVANTA.EXE", false}};
    for (const Made& made : kMade) list.push_back({made.name, std::string(made.name) == "KORVANTA.BAT"});
    return list;
  }();
  return files;
}

InstallerSite::InstallerSite() {
  fs::create_directories(source());
  fs::copy_file(KORVANTA_STARTER_MODULE, source() + "/KORVANTA.EXE");
  for (const Made& made : kMade) {
    std::string bytes(made.size, ' ');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + made.size) % 251);
    if (made.text != nullptr) bytes.replace(made.offset, std::string(made.text).size(), made.text);
    write_host_file(source() + "/" + made.name, bytes);
  }
}

ProgramRun InstallerSite::run(const std::string& keys,
                              std::vector<std::pair<std::string, std::string>> environment) const {
  environment.emplace_back("KORVANTA_PREFIX", prefix());
  // The installer starts in the folder of the source set, as on its
  // diskette: a folder in no drive becomes A:.
  return run_program({KORVANTA_INSTALLER_PROGRAM, {}, keys, std::move(environment)}, source());
}

std::vector<std::string> last_rows(const ProgramRun& run) {
  auto points = transcript_points(run.out);
  if (points.empty()) return {};
  return points.back().lines;
}

namespace {
const std::string kSide = "\xE2\x95\x91";  // ║
std::string frame(const char* left, const char* fill, const char* right) {
  return std::string(left) + repeated(fill, 78) + right;
}
}  // namespace

const std::string kFrameTop = frame("\xE2\x95\x94", "\xE2\x95\x90", "\xE2\x95\x97");        // ╔═╗
const std::string kFrameSide = frame("\xE2\x95\x91", " ", "\xE2\x95\x91");                  // ║ ║
const std::string kFrameSeparator = frame("\xE2\x95\x9F", "\xE2\x94\x80", "\xE2\x95\xA2");  // ╟─╢
const std::string kFrameBottom = frame("\xE2\x95\x9A", "\xE2\x95\x90", "\xE2\x95\x9D");     // ╚═╝
const std::string kFrameJunction = frame("\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xA3");   // ╠═╣
// "Drücken Sie eine beliebige Taste für die Rückkehr zum DOS !"
const std::string kPressAnyKeyRow = kSide + std::string(10, ' ') +
                                    "Dr\xC3\xBC"
                                    "cken Sie eine beliebige Taste f\xC3\xBCr die R\xC3\xBC"
                                    "ckkehr zum DOS !" +
                                    std::string(9, ' ') + kSide;

const std::string kDrivePrompt = "Auf welcher Festplatte wollen Sie das KORVANTA Programm installieren :";
const std::string kEscPrompt = "[ESC] = Programmabbruch";
// "Gültige Festplatten sind C:, D:, E: und F:"
const std::string kHint = "G\xC3\xBCltige Festplatten sind C:, D:, E: und F:";
const std::string kDriveNotFound = "Festplatte nicht gefunden !  [ENTER] = Neustart   [ESC] = Programmabbruch";
// "Installation für C:\KORVANTA"
const std::string kInstallationForC = "Installation f\xC3\xBCr C:\\KORVANTA";
const std::string kFolderExists = "Verzeichnis besteht bereits! [ENTER] = Weiter     [ESC] = Programmabbruch";
const std::string kDiskettePrompt = "Diskette nicht eingelegt !              Zugriff wiederholen [j/n]";
// "  I N S T A L L A T I O N   E R F O L G R E I C H   D U R C H G E F Ü H R T"
const std::string kSuccessBand = "  I N S T A L L A T I O N   E R F O L G R E I C H   D U R C H G E F \xC3\x9C H R T";

std::string framed(const std::string& text, int column) {
  std::string row = kSide + std::string(static_cast<size_t>(column - 2), ' ') + text;
  const size_t used = utf8_length(row);
  return row + std::string(79 - used, ' ') + kSide;
}

std::string with_esc_prompt(const std::string& text) {
  return framed(text + std::string(50 - utf8_length(text), ' ') + kEscPrompt, 3);
}

}  // namespace korvanta::e2e
