// The installer headless against failing drives: a diskette taken out
// during the copies, a target disk that refuses a write, a file where the
// installation folder belongs; and the break keys at every prompt. (A disk
// that passes the free-space check always holds the delivered set, see
// delivered_kit_test.cpp; the disk-full screen is the trap's unit tests'.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/installer_run.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kStartLine = "  Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA";

// Verification opens each of the seventeen files once and ten of them once
// more; each copy step then opens its file for the presence check and
// COPY opens it again. So copy step k's presence check is open 26 + 2k.
std::string presence_check_of_step(int step) {
  const int open = 26 + 2 * step;
  return "not_ready:" + std::to_string(open) + "-" + std::to_string(open);
}

std::string progress(const std::string& name) {
  return "  Datei " + name + std::string(12 - name.size(), ' ') + " in Verzeichnis C:\\KORVANTA kopiert";
}

bool installed(const InstallerSite& site) {
  for (const SourceFile& file : source_files()) {
    const std::string copy = site.drive_c() + (file.into_root ? "/" : "/KORVANTA/") + file.name;
    if (!fs::exists(copy) || read_host_file(copy) != read_host_file(site.source() + "/" + file.name)) return false;
  }
  return true;
}

TEST(InstallerFaults, TheDisketteNotReadyForACopyStepIsAskedAboutAndJRepeatsIt) {
  InstallerSite site;
  ProgramRun run = site.run("c Enter C-c C-Break j x", {{"KORVANTA_FAULT_A", presence_check_of_step(3)}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 7u) << run.out;
  const auto& prompt = points[2].lines;
  ASSERT_EQ(prompt.size(), 25u);
  EXPECT_EQ(prompt[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(prompt[9], framed("  Verzeichnis C:\\KORVANTA erstellt", 2));
  EXPECT_EQ(prompt[11], framed(progress("KORVANTA.EXE"), 2));
  EXPECT_EQ(prompt[12], framed(progress("KORVANTA.OVL"), 2));
  EXPECT_EQ(prompt[13], kFrameSide);
  // Neither break key answered the prompt.
  EXPECT_EQ(points[3].lines[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(points[4].lines[21], framed(kDiskettePrompt, 3));
  const auto& end = points[6].lines;
  EXPECT_EQ(end[21], framed(kStartLine, 2));
  EXPECT_TRUE(installed(site));
}

TEST(InstallerFaults, NAtTheDiskettePromptEndsWithThePromptStanding) {
  InstallerSite site;
  ProgramRun run = site.run("c Enter n x", {{"KORVANTA_FAULT_A", presence_check_of_step(1)}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto rows = last_rows(run);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(rows[23], kPressAnyKeyRow);
  EXPECT_EQ(rows[11], kFrameSide);
  EXPECT_TRUE(fs::is_directory(site.drive_c() + "/KORVANTA"));
  EXPECT_TRUE(fs::is_empty(site.drive_c() + "/KORVANTA"));
}

TEST(InstallerFaults, ACopyThatCopyRefusedIsNotReportedAsCopied) {
  InstallerSite site;
  // No new byte fits into the first file COPY creates on C:; COPY says so
  // on the screen and ends. The installer asks, and J copies it again.
  ProgramRun run = site.run("c Enter j x", {{"KORVANTA_FAULT_C", "disk_full:1-1"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 5u) << run.out;
  const auto& prompt = points[2].lines;
  ASSERT_EQ(prompt.size(), 25u);
  EXPECT_EQ(prompt[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(utf8_length(prompt[11]), 80u);
  EXPECT_EQ(prompt[11].find("kopiert"), std::string::npos) << prompt[11];
  EXPECT_EQ(points[4].lines[21], framed(kStartLine, 2));
  EXPECT_TRUE(installed(site));
}

TEST(InstallerFaults, AFileNamedKorvantaInTheRootIsLeftUntouched) {
  InstallerSite site;
  fs::create_directories(site.drive_c());
  write_host_file(site.drive_c() + "/KORVANTA", "the user's own file");
  ProgramRun run = site.run("c Enter Enter x");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 5u) << run.out;
  EXPECT_EQ(points[2].lines[21], framed(kFolderExists, 3));
  const auto& end = points[4].lines;
  EXPECT_EQ(end[21], framed("Programm abgebrochen !", 3));
  EXPECT_EQ(end[23], kPressAnyKeyRow);
  EXPECT_EQ(read_host_file(site.drive_c() + "/KORVANTA"), "the user's own file");
  EXPECT_FALSE(fs::exists(site.drive_c() + "/KORVANTA.BAT"));
}

TEST(InstallerFaults, BreakKeysAtEveryPromptChangeNothing) {
  InstallerSite site;
  ASSERT_EQ(site.run("c Enter x").exit_status, 0);
  // A second installation: the drive prompt, the introduction page, the
  // folder-exists dialog and the end screen each get both break keys first.
  ProgramRun run = site.run("C-c C-Break c C-c C-Break Enter C-c C-Break Enter C-c C-Break x");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 13u) << run.out;
  EXPECT_EQ(points[12].head, "=== 0013 end ===");
  EXPECT_EQ(points[8].lines[21], framed(kFolderExists, 3));
  EXPECT_EQ(points[12].lines[21], framed(kStartLine, 2));
  EXPECT_TRUE(installed(site));
}

}  // namespace
}  // namespace korvanta::e2e
