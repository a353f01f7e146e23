// DEL, REN, MD and RD as a person types them: the built interpreter as a
// child process on a fresh headless machine whose drives are temporary
// folders, with "/C" and a line; what it leaves on the host, what it says
// and the status it ends with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/interpreter_site.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// The host names in a folder, sorted; folders end in '/'.
Names host_names(const fs::path& folder) {
  Names names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  // A directory iterator gives its entries in no fixed order. Sorting makes the result comparable
  // with the tables, whose names must therefore be listed in sorted order as well.
  std::sort(names.begin(), names.end());
  return names;
}

// The end screen's rows, trimmed, up to the last one with text.
Names said(const ChildEnd& ended) {
  // Blank rows between two texts are kept; only those at the end go. A command that says nothing
  // thus gives an empty list, which is what {} in the tables stands for.
  Names rows;
  for (const auto& row : end_point_rows(ended.transcript)) rows.push_back(trimmed_row(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// Each call of line() runs the interpreter anew, so one command affects the next only through the
// host folders behind the drives. Tests that need several steps rely on that.
class FileCommands : public InterpreterSite {
 protected:
  FileCommands() : InterpreterSite(KORVANTA_COMMAND_PROGRAM, "korvanta-file-commands") {}
  void SetUp() override { fill_drive_a(); }
  // A:\ as every case finds it: three files, a read-only one, a folder.
  void fill_drive_a() {
    // The table tests call this again before each case, so whatever the last case left, renamed
    // files included, has to go first. The owner's write bit is added to the existing mode, since
    // NUR.TXT is made without it.
    for (const auto& entry : fs::directory_iterator(a())) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
      fs::remove_all(entry.path());
    }
    // Each file contains its own name, so its text still tells where it came from after a rename.
    for (const char* name : {"EINS.TXT", "ZWEI.TXT", "DREI.DAT"}) write_host_file(a() / name, name);
    write_host_file(a() / "NUR.TXT", "read-only", fs::perms(0444));
    fs::create_directories(a() / "SUB");
  }
  ChildEnd line(const std::string& command, const std::string& keys = "") { return run({"/C", command}, keys); }
};

// keys are the key presses for the question, parted by spaces: "x Enter J a Enter" types x, then
// Ja, each ended by Enter. An empty string is for commands that ask nothing.
struct DeleteCase {
  const char* line;
  const char* keys;
  Names left;  // in A:\ afterwards
  Names rows;  // UTF-8
  int status;
};

TEST_F(FileCommands, DelRemovesAFileOrWhatAPatternMatchesAndKeepsReadOnlyFiles) {
  const DeleteCase kCases[] = {
      {"DEL eins.txt", "", {"DREI.DAT", "NUR.TXT", "SUB/", "ZWEI.TXT"}, {}, 0},
      {"ERASE A:\\EINS.TXT", "", {"DREI.DAT", "NUR.TXT", "SUB/", "ZWEI.TXT"}, {}, 0},
      {"DEL FEHLT.TXT",
       "",
       {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"},
       {"Datei nicht gefunden - FEHLT.TXT"},
       1},
      {"DEL *.BAK", "", {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"}, {"Datei nicht gefunden - *.BAK"}, 1},
      {"DEL NUR.TXT", "", {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"}, {"Zugriff verweigert"}, 5},
      // The read-only one is named; the others go all the same.
      {"DEL *.TXT", "", {"DREI.DAT", "NUR.TXT", "SUB/"}, {"Zugriff verweigert - NUR.TXT"}, 5},
      {"DEL ?????.*", "", {"NUR.TXT", "SUB/"}, {"Zugriff verweigert - NUR.TXT"}, 5},
      // Every file of a folder: asked first, until a line begins with J or N.
      {"DEL *.*",
       "n Enter",
       {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"},
       {"Alle Dateien im Verzeichnis werden gel\xC3\xB6scht!", "Sind Sie sicher (J/N)?n"},
       0},
      {"DEL A:\\",
       "x Enter J a Enter",
       {"NUR.TXT", "SUB/"},
       {"Alle Dateien im Verzeichnis werden gel\xC3\xB6scht!", "Sind Sie sicher (J/N)?x", "Sind Sie sicher (J/N)?Ja",
        "Zugriff verweigert - NUR.TXT"},
       5},
  };
  for (const DeleteCase& item : kCases) {
    SCOPED_TRACE(item.line);
    // Refilling before each case keeps the cases independent, so they can be added or reordered
    // freely.
    fill_drive_a();
    const ChildEnd ended = line(item.line, item.keys);
    EXPECT_EQ(host_names(a()), item.left);
    EXPECT_EQ(said(ended), item.rows) << ended.transcript;
    EXPECT_EQ(ended.status, item.status);
  }
}

TEST_F(FileCommands, DelOfAFolderTakesItsFilesAndLeavesItsFolders) {
  fs::create_directories(c() / "KORVANTA" / "SUB");
  write_host_file(c() / "KORVANTA" / "KORVANTA.EXE", "starter");
  write_host_file(c() / "KORVANTA" / "SUB" / "BLEIBT.TXT", "stays");
  // Naming a folder means all the files in it, so the question comes here too, and a small j is
  // accepted as well.
  const ChildEnd ended = line("DEL C:\\KORVANTA", "j Enter");
  EXPECT_EQ(ended.status, 0) << ended.transcript;
  EXPECT_EQ(host_names(c() / "KORVANTA"), Names{"SUB/"});
  EXPECT_EQ(read_host_file(c() / "KORVANTA" / "SUB" / "BLEIBT.TXT"), "stays");
}

// There is no field for keys, as REN asks no question in these cases.
struct RenameCase {
  const char* line;
  Names left;
  Names rows;
  int status;
};

TEST_F(FileCommands, RenGivesNewNamesInTheFileFolderPatternsIncluded) {
  const RenameCase kCases[] = {
      {"REN eins.txt erste.txt", {"DREI.DAT", "ERSTE.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"}, {}, 0},
      {"RENAME A:\\DREI.DAT DRITTE", {"DRITTE", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"}, {}, 0},
      // Read-only guards the contents, not the name.
      {"REN *.TXT *.BAK", {"DREI.DAT", "EINS.BAK", "NUR.BAK", "SUB/", "ZWEI.BAK"}, {}, 0},
      {"REN ?????.TXT X?????.T", {"DREI.DAT", "SUB/", "XINS.T", "XUR.T", "XWEI.T"}, {}, 0},
      {"REN EINS.TXT ZWEI.TXT",
       {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"},
       {"Doppelter Dateiname oder Datei nicht gefunden"},
       5},
      {"REN FEHLT.TXT NEU.TXT",
       {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"},
       {"Doppelter Dateiname oder Datei nicht gefunden"},
       1},
      {"REN SUB NEU",
       {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"},
       {"Doppelter Dateiname oder Datei nicht gefunden"},
       5},
      // Several files onto one name: the first takes it, and REN stops.
      {"REN *.TXT ALLE.TXT",
       {"ALLE.TXT", "DREI.DAT", "NUR.TXT", "SUB/", "ZWEI.TXT"},
       {"Doppelter Dateiname oder Datei nicht gefunden"},
       5},
      {"REN EINS.TXT SUB\\EINS.TXT",
       {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"},
       {"Ung\xC3\xBCltiger Parameter - SUB\\EINS.TXT"},
       1},
      {"REN EINS.TXT", {"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"}, {"Erforderlicher Parameter fehlt"}, 1},
  };
  for (const RenameCase& item : kCases) {
    SCOPED_TRACE(item.line);
    fill_drive_a();
    const ChildEnd ended = line(item.line);
    EXPECT_EQ(host_names(a()), item.left);
    EXPECT_EQ(said(ended), item.rows) << ended.transcript;
    EXPECT_EQ(ended.status, item.status);
  }
  EXPECT_EQ(read_host_file(a() / "ZWEI.TXT"), "ZWEI.TXT");
}

struct FolderCase {
  const char* line;
  bool sub_there;  // A:\SUB afterwards
  Names rows;
  int status;
};

TEST_F(FileCommands, MdMakesAndRdRemovesOneEmptyFolder) {
  // VOLL is the folder that is not empty. It is made once, after SetUp, and must outlast all the
  // cases below.
  fs::create_directories(a() / "VOLL");
  write_host_file(a() / "VOLL" / "X.TXT", "x");
  const FolderCase kCases[] = {
      {"RD SUB", false, {}, 0},
      {"MD sub", true, {}, 0},
      {"MKDIR A:\\SUB", true, {"Verzeichnis kann nicht erstellt werden"}, 5},
      {"MD FEHLT\\NEU", true, {"Verzeichnis kann nicht erstellt werden"}, 1},
      {"RMDIR VOLL", true, {"Ung\xC3\xBCltiger Pfad, kein Verzeichnis oder Verzeichnis nicht leer"}, 5},
      {"RD EINS.TXT", true, {"Ung\xC3\xBCltiger Pfad, kein Verzeichnis oder Verzeichnis nicht leer"}, 1},
      {"RD \\", true, {"Ung\xC3\xBCltiger Pfad, kein Verzeichnis oder Verzeichnis nicht leer"}, 5},
      {"MD", true, {"Erforderlicher Parameter fehlt"}, 1},
  };
  // Unlike the tables above, drive A: is not refilled between cases, so their order counts: RD SUB
  // removes the folder, MD sub makes it again, and only then can MKDIR A:\SUB fail because it
  // exists. The remaining cases must leave SUB in place.
  for (const FolderCase& item : kCases) {
    SCOPED_TRACE(item.line);
    const ChildEnd ended = line(item.line);
    // SUB is checked after every case, also where the command names something else, so a refused
    // command that touched it would show.
    EXPECT_EQ(fs::is_directory(a() / "SUB"), item.sub_there);
    EXPECT_EQ(said(ended), item.rows) << ended.transcript;
    EXPECT_EQ(ended.status, item.status);
  }
  EXPECT_TRUE(fs::exists(a() / "VOLL" / "X.TXT"));
  // The folder the drive stands in stays.
  const ChildEnd current = run_in(a() / "SUB", {"/C", "RD A:\\SUB"}, "");
  // SUB is empty here and would otherwise be removed, as the first case shows. Only its being the
  // current folder prevents that, and this has its own message and status 16.
  EXPECT_EQ(said(current), Names{"Aktuelles Verzeichnis kann nicht entfernt werden"}) << current.transcript;
  EXPECT_EQ(current.status, 16);
  EXPECT_TRUE(fs::is_directory(a() / "SUB"));
}

TEST_F(FileCommands, AWriteProtectedDriveChangesNothingAndSaysSo) {
  // The fault is set once and holds for all five commands.
  environment_["KORVANTA_FAULT_A"] = "write_protected";
  for (const char* command : {"DEL EINS.TXT", "DEL *.TXT", "REN EINS.TXT NEU.TXT", "MD NEU", "RD SUB"}) {
    SCOPED_TRACE(command);
    // No refill is needed between commands, as none may change the drive. DEL *.TXT must give the
    // one message about the drive, not a line for each file it matches.
    const ChildEnd ended = line(command);
    // "Datenträger ist schreibgeschützt"
    EXPECT_EQ(said(ended), Names{"Datentr\xC3\xA4ger ist schreibgesch\xC3\xBCtzt"}) << ended.transcript;
    EXPECT_EQ(ended.status, 19);
    EXPECT_EQ(host_names(a()), (Names{"DREI.DAT", "EINS.TXT", "NUR.TXT", "SUB/", "ZWEI.TXT"}));
  }
}

// What the README says for taking the kit off drive C: at the prompt.
TEST_F(FileCommands, TheKitComesOffDriveCAtThePrompt) {
  write_host_file(c() / "KORVANTA.BAT", "@ECHO OFF\r\n");
  for (const char* name : {"KORVANTA.EXE", "KORVANTA.OVL", "KORV_001.DAT"})
    write_host_file(c() / "KORVANTA" / name, name);
  // The order matters: RD takes only an empty folder, so the files have to go first.
  const ChildEnd files = line("DEL C:\\KORVANTA", "j Enter");
  EXPECT_EQ(files.status, 0) << files.transcript;
  const ChildEnd folder = line("RD C:\\KORVANTA");
  EXPECT_EQ(folder.status, 0) << folder.transcript;
  EXPECT_EQ(line("DEL C:\\KORVANTA.BAT").status, 0);
  // KORVANTA.BAT lies in the root, outside the folder, and needs its own DEL. An empty root shows
  // that nothing of the kit is left.
  EXPECT_TRUE(fs::is_empty(c()));
}

}  // namespace
}  // namespace korvanta
