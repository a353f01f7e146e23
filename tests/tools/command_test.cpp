// Runs the built interpreter as the installer does: a child process on a
// fresh headless machine whose drives are temporary folders, with "/C" and
// a command line, and reads the files it leaves and the screen it ends on.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/program_module.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string>;

struct RunResult {
  int status = -1;
  std::string transcript;
  std::vector<std::string> screen;   // the 25 rows of the end point, UTF-8
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, mode);
}

// The rows after the last end point of the headless transcript.
std::vector<std::string> end_screen(const std::string& transcript) {
  const size_t point = transcript.rfind(" end ===\n");
  std::vector<std::string> rows;
  if (point == std::string::npos) return rows;
  std::istringstream lines(transcript.substr(point + 9));
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  return rows;
}

// Compares a file with the bytes it should hold without printing either.
::testing::AssertionResult holds_bytes(const fs::path& path, const std::string& expected) {
  const std::string actual = read_file(path);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, not the "
                                       << expected.size() << " expected";
}

// The test module (the interpreter itself, packed) with its header changed.
std::string command_module(void (*change)(ModuleHeader&) = nullptr) {
  std::string bytes = read_file(KORVANTA_COMMAND_MODULE);
  if (change == nullptr || bytes.size() < kModuleHeaderBytes) return bytes;
  std::array<uint8_t, kModuleHeaderBytes> head{};
  std::copy_n(bytes.begin(), head.size(), head.begin());
  ModuleHeader header = read_module_header(head);
  change(header);
  head = serialise_module_header(header);
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

std::string trimmed(const std::string& row) {
  const size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

bool screen_blank(const std::vector<std::string>& rows) {
  for (const auto& row : rows) {
    if (!trimmed(row).empty()) return false;
  }
  return rows.size() == 25;
}

class CommandInterpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    source_ = root_ / "a";
    target_ = root_ / "c";
    fs::create_directories(source_);
    fs::create_directories(target_ / "KORVANTA");
    fs::create_directories(root_ / "prefix");
    environment_ = {
        {"KORVANTA_PREFIX", (root_ / "prefix").string()},
        {"KORVANTA_DRIVE_A", source_.string()},
        {"KORVANTA_DRIVE_C", target_.string()},
        {"KORVANTA_FRONTEND", "headless"},
        {"KORVANTA_CLOCK", "virtual"},
        {"PATH", "/usr/bin:/bin"},
    };
    // A program as the kit delivers it: bytes of every value, executable.
    for (int i = 0; i < 5000; ++i) program_bytes_ += static_cast<char>(i * 7 % 256);
    write_file(source_ / "KORVANTA.EXE", program_bytes_, fs::perms(0755));
    write_file(source_ / "KORVANTA.BAT", "@ECHO OFF\r\nC:\r\nCD \\KORVANTA\r\nKORVANTA %1 %2\r\n");
  }
  // Starts the interpreter in `start` (the source folder: A:\ is current)
  // with `arguments` and the key script `keys`.
  RunResult run(const std::vector<std::string>& arguments, const std::string& keys = "") {
    return run_in(source_, arguments, keys);
  }
  RunResult run_in(const fs::path& start, const std::vector<std::string>& arguments,
                   const std::string& keys) {
    const fs::path keys_file = root_ / "keys.txt";
    const fs::path out_file = root_ / "out.txt";
    write_file(keys_file, keys);
    std::vector<std::string> strings = {KORVANTA_COMMAND_PROGRAM};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment_) variables.push_back(name + "=" + value);
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (auto& s : strings) argv.push_back(s.data());
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (auto& v : variables) envp.push_back(v.data());
      envp.push_back(nullptr);
      const int in = open(keys_file.c_str(), O_RDONLY);
      const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(start.c_str()) != 0) {
        _exit(126);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    RunResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    }
    result.transcript = read_file(out_file);
    result.screen = end_screen(result.transcript);
    return result;
  }

  TempFolder temp_{"korvanta-command"};
  fs::path root_;
  fs::path source_;   // drive A:, the distribution, current at the start
  fs::path target_;   // drive C:
  Environment environment_;
  std::string program_bytes_;
};

TEST_F(CommandInterpreter, InstallerLinesCopyByteForByteAndSayNothing) {
  const RunResult into_folder = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
  EXPECT_EQ(into_folder.status, 0);
  EXPECT_TRUE(holds_bytes(target_ / "KORVANTA" / "KORVANTA.EXE", program_bytes_));
  EXPECT_NE(fs::status(target_ / "KORVANTA" / "KORVANTA.EXE").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  EXPECT_TRUE(screen_blank(into_folder.screen)) << into_folder.transcript;

  const RunResult into_root = run({"/C", "COPY KORVANTA.BAT C:\\ > NUL"});
  EXPECT_EQ(into_root.status, 0);
  EXPECT_TRUE(holds_bytes(target_ / "KORVANTA.BAT", read_file(source_ / "KORVANTA.BAT")));
  EXPECT_TRUE(screen_blank(into_root.screen)) << into_root.transcript;
}

TEST_F(CommandInterpreter, ReportsTheCopyWithoutRedirectionAndCopiesOntoAName) {
  const RunResult copied = run({"/C", "copy korvanta.exe c:\\korvanta\\start.exe"});
  EXPECT_TRUE(holds_bytes(target_ / "KORVANTA" / "START.EXE", program_bytes_));
  ASSERT_EQ(copied.screen.size(), 25u) << copied.transcript;
  EXPECT_EQ(trimmed(copied.screen[0]), "        1 Datei(en) kopiert");
}

TEST_F(CommandInterpreter, RedirectsTheReportIntoAFileAndAppends) {
  EXPECT_EQ(run({"/C", "TYPE KORVANTA.BAT>KOPIE.TXT"}).status, 0);
  EXPECT_EQ(run({"/C", "ECHO Ende >> kopie.txt"}).status, 0);
  EXPECT_EQ(read_file(source_ / "KOPIE.TXT"), read_file(source_ / "KORVANTA.BAT") + "Ende \r\n");
}

TEST_F(CommandInterpreter, CopiesWhatAPatternMatchesAndListsIt) {
  write_file(source_ / "KORV_001.DAT", "eins");
  write_file(source_ / "KORV_002.DAT", "zwei");
  write_file(source_ / "KORV_010.DAT", "zehn");
  const RunResult copied = run({"/C", "COPY KORV_00?.DAT C:\\KORVANTA"});
  EXPECT_EQ(read_file(target_ / "KORVANTA" / "KORV_001.DAT"), "eins");
  EXPECT_EQ(read_file(target_ / "KORVANTA" / "KORV_002.DAT"), "zwei");
  EXPECT_FALSE(fs::exists(target_ / "KORVANTA" / "KORV_010.DAT"));
  ASSERT_EQ(copied.screen.size(), 25u) << copied.transcript;
  EXPECT_EQ(trimmed(copied.screen[2]), "        2 Datei(en) kopiert");

  const RunResult listed = run({"/C", "DIR C:\\KORVANTA"});
  std::string rows;
  for (const auto& row : listed.screen) rows += trimmed(row) + "\n";
  EXPECT_NE(rows.find("Verzeichnis von C:\\KORVANTA\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("KORV_001 DAT"), std::string::npos) << rows;
  EXPECT_NE(rows.find("        2 Datei(en)"), std::string::npos) << rows;
}

TEST_F(CommandInterpreter, MissingSourceIsSaidOnTheScreenDespiteNul) {
  const RunResult missing = run({"/C", "COPY FEHLT.DAT C:\\KORVANTA> NUL"});
  ASSERT_EQ(missing.screen.size(), 25u) << missing.transcript;
  EXPECT_EQ(trimmed(missing.screen[0]), "Datei nicht gefunden - FEHLT.DAT");
  EXPECT_TRUE(fs::is_empty(target_ / "KORVANTA"));
  EXPECT_NE(missing.status, 0);
}

TEST_F(CommandInterpreter, RefusesToCopyAFileOntoItselfByAnyName) {
  environment_["KORVANTA_DRIVE_D"] = source_.string();   // a second letter for the same folder
  const std::vector<std::string> lines = {
      "COPY KORVANTA.EXE > NUL",            // into the current folder
      "COPY KORVANTA.EXE A:\\ > NUL",
      "COPY korvanta.exe .\\KORVANTA.EXE > NUL",
      "COPY A:\\KORVANTA.EXE D:\\> NUL",
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    const RunResult refused = run({"/C", line});
    ASSERT_EQ(refused.screen.size(), 25u) << refused.transcript;
    EXPECT_EQ(trimmed(refused.screen[0]), "Datei kann nicht auf sich selbst kopiert werden");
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
    environment_[name] = value;
    const RunResult full = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
    environment_.erase(name);
    EXPECT_FALSE(fs::exists(target_ / "KORVANTA" / "KORVANTA.EXE"));
    ASSERT_EQ(full.screen.size(), 25u) << full.transcript;
    // "Nicht genügend Speicherplatz auf dem Datenträger"
    EXPECT_EQ(trimmed(full.screen[0]),
              "Nicht gen\xC3\xBCgend Speicherplatz auf dem Datentr\xC3\xA4ger");
  }
}

TEST_F(CommandInterpreter, BatchFileHandsItsParametersToAChild) {
  // A host program: writes its arguments, each in brackets.
  write_file(source_ / "ZEIGE.COM",
             "#!/bin/sh\nprintf '[%s]' \"$@\" > '" + (source_ / "args.txt").string() + "'\n",
             fs::perms(0755));
  write_file(source_ / "LAUF.BAT", "@ECHO OFF\r\nREM > nicht.txt\r\nECHO Hallo %1\r\nZEIGE %1 %2\r\n");
  const RunResult batch = run({"/C", "LAUF eins zwei"});
  EXPECT_EQ(batch.status, 0);
  // The command tail as DOS gives it: all that followed the name, blank first.
  EXPECT_EQ(read_file(source_ / "args.txt"), "[ eins zwei]");
  EXPECT_FALSE(fs::exists(source_ / "nicht.txt"));
  ASSERT_EQ(batch.screen.size(), 25u) << batch.transcript;
  EXPECT_EQ(trimmed(batch.screen[0]), "Hallo eins");
}

TEST_F(CommandInterpreter, TypingKorvantaAtThePromptRunsTheBatchFileAndTheStarter) {
  write_file(target_ / "KORVANTA.BAT", read_file(source_ / "KORVANTA.BAT"));
  write_file(target_ / "KORVANTA" / "KORVANTA.EXE",
             "#!/bin/sh\necho $* > '" + (target_ / "KORVANTA" / "gestartet.txt").string() + "'\n",
             fs::perms(0755));
  const RunResult prompt =
      run_in(target_, {}, "K O R V A N T A Space / V Enter E X I T Enter");
  EXPECT_EQ(read_file(target_ / "KORVANTA" / "gestartet.txt"), "/V\n");
  ASSERT_EQ(prompt.screen.size(), 25u) << prompt.transcript;
  EXPECT_EQ(trimmed(prompt.screen[0]), "C:\\>KORVANTA /V");
  EXPECT_EQ(trimmed(prompt.screen[2]), "C:\\KORVANTA>EXIT");
}

TEST_F(CommandInterpreter, PromptReadsTypedLinesUntilExit) {
  const RunResult prompt = run({}, "e c h o Space x y BSpace z Enter c : Enter E X I T Enter");
  EXPECT_EQ(prompt.status, 0);
  ASSERT_EQ(prompt.screen.size(), 25u) << prompt.transcript;
  EXPECT_EQ(trimmed(prompt.screen[0]), "A:\\>echo xz");
  EXPECT_EQ(trimmed(prompt.screen[1]), "xz");
  EXPECT_EQ(trimmed(prompt.screen[2]), "");
  EXPECT_EQ(trimmed(prompt.screen[3]), "A:\\>c:");
  EXPECT_EQ(trimmed(prompt.screen[4]), "");
  EXPECT_EQ(trimmed(prompt.screen[5]), "C:\\>EXIT");
}

TEST_F(CommandInterpreter, BatchVariablesComeFromTheSessionsDosEnvironment) {
  write_file(source_ / "ZEIGEN.BAT", "@ECHO OFF\r\nECHO [%COMSPEC%][%comspec%][%PATH%]\r\n");
  const RunResult shown = run({"/C", "ZEIGEN"});
  ASSERT_EQ(shown.screen.size(), 25u) << shown.transcript;
  // PATH is the host's, and DOS's environment has none.
  EXPECT_EQ(trimmed(shown.screen[0]), "[Z:\\COMMAND.COM][Z:\\COMMAND.COM][]");
}

TEST_F(CommandInterpreter, AProgramModuleRunsAsAChildAndThePromptComesBack) {
  // No execute bit: the module's header makes it a program.
  write_file(source_ / "KOMMANDO.EXE", command_module());
  const RunResult prompt = run(
      {}, "K O M M A N D O Space / C Space E C H O Space M o d u l Enter E X I T Enter");
  EXPECT_EQ(prompt.status, 0);
  ASSERT_EQ(prompt.screen.size(), 25u) << prompt.transcript;
  EXPECT_EQ(trimmed(prompt.screen[0]), "A:\\>KOMMANDO /C ECHO Modul");
  EXPECT_EQ(trimmed(prompt.screen[1]), "Modul");
  EXPECT_EQ(trimmed(prompt.screen[3]), "A:\\>EXIT");
}

struct RefusedModule {
  const char* what;
  void (*change)(ModuleHeader&);
  const char* line;   // UTF-8
};

TEST_F(CommandInterpreter, AModuleThisMachineRefusesIsNotStarted) {
  const RefusedModule kModules[] = {
      {"another runtime", [](ModuleHeader& h) { h.runtime_id += 1; },
       "Programm kann nicht ausgef\xC3\xBChrt werden"},
      {"another version", [](ModuleHeader& h) { h.format_version = 2; },
       "Programm kann nicht ausgef\xC3\xBChrt werden"},
      {"an image longer than the file", [](ModuleHeader& h) { h.image_bytes *= 2; },
       "Programm kann nicht ausgef\xC3\xBChrt werden"},
      {"more memory than is free", [](ModuleHeader& h) { h.memory_bytes = 640 * 1024; },
       "Nicht gen\xC3\xBCgend Arbeitsspeicher"},
  };
  for (const RefusedModule& item : kModules) {
    SCOPED_TRACE(item.what);
    write_file(source_ / "KOMMANDO.EXE", command_module(item.change));
    const RunResult refused = run({"/C", "KOMMANDO /C ECHO Modul"});
    EXPECT_EQ(refused.status, 1);
    ASSERT_EQ(refused.screen.size(), 25u) << refused.transcript;
    EXPECT_EQ(trimmed(refused.screen[0]), item.line);
    EXPECT_EQ(trimmed(refused.screen[1]), "");
  }
}

}  // namespace
}  // namespace korvanta
