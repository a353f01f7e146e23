// Runs the built interpreter as the installer does: a child process on a
// fresh headless machine whose drives are temporary folders, with "/C" and
// a command line, and reads the files it leaves and the screen it ends on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "console/program_module.h"
#include "tests/support/interpreter_site.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

// A run with the 25 rows of its end point, UTF-8.
struct RunResult : ChildEnd {
  // Empty when the transcript has no end point, so the tests assert 25 rows before they index into
  // it.
  std::vector<std::string> screen;
};

// Compares a file with the bytes it should hold without printing either.
::testing::AssertionResult holds_bytes(const fs::path& path, const std::string& expected) {
  const std::string actual = read_host_file(path);
  // A file that does not exist reads as empty, so it fails against any expected bytes and is
  // reported as holding 0.
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, not the " << expected.size()
                                       << " expected";
}

// The test module (the interpreter itself, packed) with its header changed.
std::string command_module(void (*change)(ModuleHeader&) = nullptr) {
  std::string bytes = read_host_file(KORVANTA_COMMAND_MODULE);
  // Without a change the file is returned as it is. A file shorter than a header is too, since
  // copying the header out would read past its end.
  if (change == nullptr || bytes.size() < kModuleHeaderBytes) return bytes;
  std::array<uint8_t, kModuleHeaderBytes> head{};
  std::copy_n(bytes.begin(), head.size(), head.begin());
  ModuleHeader header = read_module_header(head);
  change(header);
  // Just the header bytes are written back and the image after them stays, so a changed module
  // differs from a working one in nothing but what `change` set.
  head = serialise_module_header(header);
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

bool screen_blank(const std::vector<std::string>& rows) {
  for (const auto& row : rows) {
    if (!trimmed_row(row).empty()) return false;
  }
  // The count matters: a transcript without an end point gives no rows, and the loop alone would
  // call that blank.
  return rows.size() == 25;
}

// Adds the screen to what the site's runs return, and gives each test a fresh drive A: with two
// files to install. Its run and run_in hide those of the base class, so tests get a RunResult
// without asking for it.
class CommandInterpreter : public InterpreterSite {
 protected:
  CommandInterpreter() : InterpreterSite(KORVANTA_COMMAND_PROGRAM, "korvanta-command") {}
  void SetUp() override {
    // A program as the kit delivers it: bytes of every value, executable.
    for (int i = 0; i < 5000; ++i) program_bytes_ += static_cast<char>(i * 7 % 256);
    // The execute bit is set on purpose: the copy test checks that it arrives on C: with the
    // bytes.
    write_host_file(source_ / "KORVANTA.EXE", program_bytes_, fs::perms(0755));
    write_host_file(source_ / "KORVANTA.BAT", "@ECHO OFF\r\nC:\r\nCD \\KORVANTA\r\nKORVANTA %1 %2\r\n");
  }
  // Runs the interpreter in A:\ (the source folder) with `arguments` and
  // the key script `keys`.
  RunResult run(const std::vector<std::string>& arguments, const std::string& keys = "") {
    // The base class has to be named, because a plain run would call this method again without
    // end.
    return with_screen(InterpreterSite::run(arguments, keys));
  }
  RunResult run_in(const fs::path& start, const std::vector<std::string>& arguments, const std::string& keys) {
    return with_screen(InterpreterSite::run_in(start, arguments, keys));
  }

  // Both paths are set after the base class is constructed and before the body of the constructor
  // runs, so the site's folders can already be asked for.
  const fs::path source_ = a();  // drive A:, the distribution, current at the start
  const fs::path target_ = c();  // drive C:
  // Filled in SetUp with i * 7 % 256. As 7 and 256 share no factor, 256 bytes in a row hold each
  // value once, zero and Ctrl-Z (26) among them, so a copy that treated the file as text would
  // show.
  std::string program_bytes_;

 private:
  static RunResult with_screen(ChildEnd ended) {
    RunResult result{std::move(ended), {}};
    // The rows come from the result's transcript, because `ended` has been moved from by now.
    result.screen = end_point_rows(result.transcript);
    return result;
  }
};

TEST_F(CommandInterpreter, InstallerLinesCopyByteForByteAndSayNothing) {
  // The target names a folder, so the copy keeps the source's name inside it. The '>' directly
  // after KORVANTA must not become part of that name.
  const RunResult into_folder = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
  EXPECT_EQ(into_folder.status, 0);
  EXPECT_TRUE(holds_bytes(target_ / "KORVANTA" / "KORVANTA.EXE", program_bytes_));
  EXPECT_NE(fs::status(target_ / "KORVANTA" / "KORVANTA.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(screen_blank(into_folder.screen)) << into_folder.transcript;

  const RunResult into_root = run({"/C", "COPY KORVANTA.BAT C:\\ > NUL"});
  EXPECT_EQ(into_root.status, 0);
  EXPECT_TRUE(holds_bytes(target_ / "KORVANTA.BAT", read_host_file(source_ / "KORVANTA.BAT")));
  EXPECT_TRUE(screen_blank(into_root.screen)) << into_root.transcript;
}

// The copy has the source's date and time, onto a new name as onto a file
// it replaces (two ways of writing it).
TEST_F(CommandInterpreter, CopyKeepsTheSourcesDateAndTime) {
  // 15 March 1994, 10:42:06 local time, as the distribution's files carry it.
  std::tm written{};
  // tm_year counts from 1900 and tm_mon from zero, so 94 and 2 mean March 1994.
  written.tm_year = 94;
  written.tm_mon = 2;
  written.tm_mday = 15;
  written.tm_hour = 10;
  written.tm_min = 42;
  written.tm_sec = 6;
  // A negative value lets mktime work out itself whether daylight saving time applied; a fixed 0
  // could shift the time by an hour.
  written.tm_isdst = -1;
  const timespec when{std::mktime(&written), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(utimensat(AT_FDCWD, (source_ / "KORVANTA.EXE").c_str(), times, 0), 0);
  // The order makes the labels true: the first round creates the file on C:, the second finds it
  // there and replaces it. Removing it between rounds would leave the second way untested.
  for (const char* what : {"onto a new name", "onto the file it replaces"}) {
    const RunResult copied = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
    ASSERT_EQ(copied.status, 0) << what;
    struct stat copy {};
    ASSERT_EQ(stat((target_ / "KORVANTA" / "KORVANTA.EXE").c_str(), &copy), 0) << what;
    EXPECT_EQ(copy.st_mtim.tv_sec, when.tv_sec) << what;
  }
}

TEST_F(CommandInterpreter, ReportsTheCopyWithoutRedirectionAndCopiesOntoAName) {
  // The names are typed in small letters, yet the host file is KORVANTA.EXE and the new one must
  // appear as START.EXE: names are matched without regard to case and created in capitals.
  const RunResult copied = run({"/C", "copy korvanta.exe c:\\korvanta\\start.exe"});
  EXPECT_TRUE(holds_bytes(target_ / "KORVANTA" / "START.EXE", program_bytes_));
  ASSERT_EQ(copied.screen.size(), 25u) << copied.transcript;
  EXPECT_EQ(trimmed_row(copied.screen[0]), "        1 Datei(en) kopiert");
}

TEST_F(CommandInterpreter, RedirectsTheReportIntoAFileAndAppends) {
  EXPECT_EQ(run({"/C", "TYPE KORVANTA.BAT>KOPIE.TXT"}).status, 0);
  EXPECT_EQ(run({"/C", "ECHO Ende >> kopie.txt"}).status, 0);
  // The blank between "Ende" and ">>" belongs to the text ECHO writes, hence "Ende " before the
  // line end. The second run has to find KOPIE.TXT by its small-letter name and add to it.
  EXPECT_EQ(read_host_file(source_ / "KOPIE.TXT"), read_host_file(source_ / "KORVANTA.BAT") + "Ende \r\n");
}

TEST_F(CommandInterpreter, CopiesWhatAPatternMatchesAndListsIt) {
  write_host_file(source_ / "KORV_001.DAT", "eins");
  write_host_file(source_ / "KORV_002.DAT", "zwei");
  write_host_file(source_ / "KORV_010.DAT", "zehn");
  // A question mark stands for one character, so KORV_00? takes 001 and 002 but not 010, whose
  // sixth character after the start differs from the pattern's zero.
  const RunResult copied = run({"/C", "COPY KORV_00?.DAT C:\\KORVANTA"});
  EXPECT_EQ(read_host_file(target_ / "KORVANTA" / "KORV_001.DAT"), "eins");
  EXPECT_EQ(read_host_file(target_ / "KORVANTA" / "KORV_002.DAT"), "zwei");
  EXPECT_FALSE(fs::exists(target_ / "KORVANTA" / "KORV_010.DAT"));
  ASSERT_EQ(copied.screen.size(), 25u) << copied.transcript;
  // Two rows come before the count here, while a copy of a single named file puts its count on the
  // first row.
  EXPECT_EQ(trimmed_row(copied.screen[2]), "        2 Datei(en) kopiert");

  const RunResult listed = run({"/C", "DIR C:\\KORVANTA"});
  const std::string rows = end_point_text(listed.transcript);
  EXPECT_NE(rows.find("Verzeichnis von C:\\KORVANTA\n"), std::string::npos) << rows;
  // DIR sets name and extension in columns, so a blank stands where the dot would be.
  EXPECT_NE(rows.find("KORV_001 DAT"), std::string::npos) << rows;
  EXPECT_NE(rows.find("        2 Datei(en)"), std::string::npos) << rows;
}

TEST_F(CommandInterpreter, MissingSourceIsSaidOnTheScreenDespiteNul) {
  const RunResult missing = run({"/C", "COPY FEHLT.DAT C:\\KORVANTA> NUL"});
  ASSERT_EQ(missing.screen.size(), 25u) << missing.transcript;
  EXPECT_EQ(trimmed_row(missing.screen[0]), "Datei nicht gefunden - FEHLT.DAT");
  // A failed copy must leave nothing behind, neither an empty target nor a temporary file.
  EXPECT_TRUE(fs::is_empty(target_ / "KORVANTA"));
  EXPECT_NE(missing.status, 0);
}

TEST_F(CommandInterpreter, RefusesToCopyAFileOntoItselfByAnyName) {
  // With D: on the same folder, the two paths in the last line differ in every part but the file
  // name, so comparing path text would not reveal that they are one file.
  environment_["KORVANTA_DRIVE_D"] = source_.string();  // a second letter for the same folder
  const std::vector<std::string> lines = {
      "COPY KORVANTA.EXE > NUL",  // into the current folder
      "COPY KORVANTA.EXE A:\\ > NUL",
      "COPY korvanta.exe .\\KORVANTA.EXE > NUL",
      "COPY A:\\KORVANTA.EXE D:\\> NUL",
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    const RunResult refused = run({"/C", line});
    ASSERT_EQ(refused.screen.size(), 25u) << refused.transcript;
    EXPECT_EQ(trimmed_row(refused.screen[0]), "Datei kann nicht auf sich selbst kopiert werden");
    // Checked in each round, because opening the target for writing before noticing would already
    // have emptied the source.
    EXPECT_TRUE(holds_bytes(source_ / "KORVANTA.EXE", program_bytes_));
  }
}

TEST_F(CommandInterpreter, FullDiskDeletesThePartialCopy) {
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"KORVANTA_DRIVE_C_FREE", "1000"},
      {"KORVANTA_FAULT_C", "disk_full"},
  };
  for (const auto& [name, value] : faults) {
    SCOPED_TRACE(name + "=" + value);
    // Set for one run and erased right after it, so the second round meets its own fault alone.
    // The first leaves 1000 bytes free for a file of 5000.
    environment_[name] = value;
    const RunResult full = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
    environment_.erase(name);
    EXPECT_FALSE(fs::exists(target_ / "KORVANTA" / "KORVANTA.EXE"));
    ASSERT_EQ(full.screen.size(), 25u) << full.transcript;
    // "Nicht genügend Speicherplatz auf dem Datenträger"
    EXPECT_EQ(trimmed_row(full.screen[0]), "Nicht gen\xC3\xBCgend Speicherplatz auf dem Datentr\xC3\xA4ger");
  }
}

struct StatusCase {
  // A setting is put into the environment for its own run and taken out again; null runs the line
  // on a healthy machine.
  const char* setting;  // NAME=VALUE, or null
  const char* line;
  int status;
};

TEST_F(CommandInterpreter, TheExitStatusSaysWhatTheCommandMet) {
  // Both ways of filling the disk must end with the same 39. The same media_error gives 29 when it
  // is on C:, where the copy is written, and 30 when it is on A:, where the source is read.
  const StatusCase kCases[] = {
      {nullptr, "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 0},
      {nullptr, "COPY FEHLT.DAT C:\\KORVANTA> NUL", 1},
      {nullptr, "CD \\FEHLT", 1},
      {nullptr, "COPY KORVANTA.EXE Q:\\ > NUL", 15},
      {"KORVANTA_FAULT_C=disk_full", "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 39},
      {"KORVANTA_DRIVE_C_FREE=1000", "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 39},
      {"KORVANTA_FAULT_C=write_protected", "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 19},
      {"KORVANTA_FAULT_C=not_ready", "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 21},
      {"KORVANTA_FAULT_C=media_error", "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 29},
      {"KORVANTA_FAULT_A=media_error", "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 30},
  };
  for (const StatusCase& item : kCases) {
    SCOPED_TRACE(std::string(item.setting != nullptr ? item.setting : "") + " " + item.line);
    // Kept outside the block so that the setting can be erased after the run; it stays empty for a
    // row without one.
    std::string name;
    if (item.setting != nullptr) {
      const std::string setting = item.setting;
      name = setting.substr(0, setting.find('='));
      // Splits at the first equals sign: "KORVANTA_FAULT_C=disk_full" becomes the name
      // KORVANTA_FAULT_C and the value disk_full.
      environment_[name] = setting.substr(setting.find('=') + 1);
    }
    const RunResult ended = run({"/C", item.line});
    if (!name.empty()) environment_.erase(name);
    EXPECT_EQ(ended.status, item.status) << ended.transcript;
  }
}

TEST_F(CommandInterpreter, OutputToAPortTheMachineLacksIsNotReady) {
  for (const char* line : {"VER > COM1", "TYPE KORVANTA.BAT > AUX", "ECHO hi > LPT1", "ECHO hi >> PRN", "DIR>com4",
                           "COPY KORVANTA.BAT C:\\ > LPT3"}) {
    SCOPED_TRACE(line);
    const RunResult ended = run({"/C", line});
    ASSERT_EQ(ended.screen.size(), 25u) << ended.transcript;
    EXPECT_EQ(trimmed_row(ended.screen[0]), "Laufwerk nicht bereit");
    // An empty second row shows that the message stands alone, with none of the command's own
    // output after it.
    EXPECT_EQ(trimmed_row(ended.screen[1]), "");
    EXPECT_NE(ended.status, 0);
  }
  // The command did not run with its output lost, and no file took a port's name.
  EXPECT_FALSE(fs::exists(target_ / "KORVANTA.BAT"));
  // The two entries are the files SetUp wrote; a third would be a file named after a port.
  EXPECT_EQ(std::distance(fs::directory_iterator(source_), fs::directory_iterator()), 2);
}

TEST_F(CommandInterpreter, BatchFileHandsItsParametersToAChild) {
  // A host program: writes its arguments, each in brackets.
  write_host_file(source_ / "ZEIGE.COM",
                  "#!/bin/sh\nprintf '[%s]' \"$@\" > '" + (source_ / "args.txt").string() + "'\n", fs::perms(0755));
  // The REM line carries a '>' that must stay part of the remark, which is why nicht.txt is looked
  // for below.
  write_host_file(source_ / "LAUF.BAT", "@ECHO OFF\r\nREM > nicht.txt\r\nECHO Hallo %1\r\nZEIGE %1 %2\r\n");
  const RunResult batch = run({"/C", "LAUF eins zwei"});
  EXPECT_EQ(batch.status, 0);
  // The command tail as DOS gives it: all that followed the name, blank first.
  EXPECT_EQ(read_host_file(source_ / "args.txt"), "[ eins zwei]");
  EXPECT_FALSE(fs::exists(source_ / "nicht.txt"));
  ASSERT_EQ(batch.screen.size(), 25u) << batch.transcript;
  EXPECT_EQ(trimmed_row(batch.screen[0]), "Hallo eins");
}

TEST_F(CommandInterpreter, TypingKorvantaAtThePromptRunsTheBatchFileAndTheStarter) {
  write_host_file(target_ / "KORVANTA.BAT", read_host_file(source_ / "KORVANTA.BAT"));
  // The unquoted $* lets the shell split the tail into words again, so the blanks around /V vanish
  // and the file holds "/V" and a line feed.
  write_host_file(target_ / "KORVANTA" / "KORVANTA.EXE",
                  "#!/bin/sh\necho $* > '" + (target_ / "KORVANTA" / "gestartet.txt").string() + "'\n",
                  fs::perms(0755));
  // The typed name finds the batch file in C:\. That changes to C:\KORVANTA, where the same name
  // now finds the starter instead of the batch file, and %1 hands /V on.
  const RunResult prompt = run_in(target_, {}, "K O R V A N T A Space / V Enter E X I T Enter");
  EXPECT_EQ(read_host_file(target_ / "KORVANTA" / "gestartet.txt"), "/V\n");
  ASSERT_EQ(prompt.screen.size(), 25u) << prompt.transcript;
  EXPECT_EQ(trimmed_row(prompt.screen[0]), "C:\\>KORVANTA /V");
  // The prompt shows the folder the batch file changed to, so its CD outlasts it.
  EXPECT_EQ(trimmed_row(prompt.screen[2]), "C:\\KORVANTA>EXIT");
}

TEST_F(CommandInterpreter, PromptReadsTypedLinesUntilExit) {
  // BSpace takes back the y, so both the typed row and the echoed text must read xz.
  const RunResult prompt = run({}, "e c h o Space x y BSpace z Enter c : Enter E X I T Enter");
  EXPECT_EQ(prompt.status, 0);
  ASSERT_EQ(prompt.screen.size(), 25u) << prompt.transcript;
  EXPECT_EQ(trimmed_row(prompt.screen[0]), "A:\\>echo xz");
  EXPECT_EQ(trimmed_row(prompt.screen[1]), "xz");
  EXPECT_EQ(trimmed_row(prompt.screen[2]), "");
  EXPECT_EQ(trimmed_row(prompt.screen[3]), "A:\\>c:");
  EXPECT_EQ(trimmed_row(prompt.screen[4]), "");
  EXPECT_EQ(trimmed_row(prompt.screen[5]), "C:\\>EXIT");
}

TEST_F(CommandInterpreter, BatchVariablesComeFromTheSessionsDosEnvironment) {
  write_host_file(source_ / "ZEIGEN.BAT", "@ECHO OFF\r\nECHO [%COMSPEC%][%comspec%][%PATH%]\r\n");
  const RunResult shown = run({"/C", "ZEIGEN"});
  ASSERT_EQ(shown.screen.size(), 25u) << shown.transcript;
  // PATH is the host's, and DOS's environment has none.
  EXPECT_EQ(trimmed_row(shown.screen[0]), "[Z:\\COMMAND.COM][Z:\\COMMAND.COM][]");
}

TEST_F(CommandInterpreter, AProgramModuleRunsAsAChildAndThePromptComesBack) {
  // No execute bit: the module's header makes it a program.
  write_host_file(source_ / "KOMMANDO.EXE", command_module());
  // The module is started by name with a tail of its own, and its "Modul" must appear on the same
  // screen directly under the typed line, before EXIT is read by the outer interpreter.
  const RunResult prompt = run({}, "K O M M A N D O Space / C Space E C H O Space M o d u l Enter E X I T Enter");
  EXPECT_EQ(prompt.status, 0);
  ASSERT_EQ(prompt.screen.size(), 25u) << prompt.transcript;
  EXPECT_EQ(trimmed_row(prompt.screen[0]), "A:\\>KOMMANDO /C ECHO Modul");
  EXPECT_EQ(trimmed_row(prompt.screen[1]), "Modul");
  EXPECT_EQ(trimmed_row(prompt.screen[3]), "A:\\>EXIT");
}

struct RefusedModule {
  const char* what;
  // A plain function pointer is enough, since the lambdas in the table capture nothing; one with
  // captures would not convert.
  void (*change)(ModuleHeader&);
  const char* line;  // UTF-8
};

TEST_F(CommandInterpreter, AModuleThisMachineRefusesIsNotStarted) {
  // Each row spoils a single header field, so the refusal can have no other cause. The last asks
  // for 640 * 1024 = 655360 bytes and gets the message about memory, not the general one.
  const RefusedModule kModules[] = {
      {"another runtime", [](ModuleHeader& h) { h.runtime_id += 1; }, "Programm kann nicht ausgef\xC3\xBChrt werden"},
      {"another version", [](ModuleHeader& h) { h.format_version = 2; },
       "Programm kann nicht ausgef\xC3\xBChrt werden"},
      {"an image longer than the file", [](ModuleHeader& h) { h.image_bytes *= 2; },
       "Programm kann nicht ausgef\xC3\xBChrt werden"},
      {"more memory than is free", [](ModuleHeader& h) { h.memory_bytes = 640 * 1024; },
       "Nicht gen\xC3\xBCgend Arbeitsspeicher"},
  };
  for (const RefusedModule& item : kModules) {
    SCOPED_TRACE(item.what);
    // Overwrites the module of the round before, so a single file name serves all rows.
    write_host_file(source_ / "KOMMANDO.EXE", command_module(item.change));
    const RunResult refused = run({"/C", "KOMMANDO /C ECHO Modul"});
    EXPECT_EQ(refused.status, 1);
    ASSERT_EQ(refused.screen.size(), 25u) << refused.transcript;
    EXPECT_EQ(trimmed_row(refused.screen[0]), item.line);
    // Had the module been started in spite of the message, its ECHO would have left "Modul" on the
    // screen.
    EXPECT_EQ(trimmed_row(refused.screen[1]), "");
  }
}

}  // namespace
}  // namespace korvanta
