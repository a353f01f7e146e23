/*
 * Checks the transcript that a machine's screen turns into: a numbered head line for each point,
 * then the text rows or a single line for graphics, and optional dump files. The fixture puts text
 * straight into screen memory, lets Transcript write to a memory stream and splits the collected
 * bytes into lines to compare. The point counter belongs to the machine and not to the Transcript,
 * so a child process attached to the same machine moves it on too.
 */
#include "frontends/headless/transcript.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/screen_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// A final newline yields no extra empty line, so the sizes checked in the tests are exact line
// counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

class TranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    // The stream stores its buffer's address and length in these members, but they are current
    // only after a flush or close.
    out_ = open_memstream(&buffer_, &size_);
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    // Closing comes first because the stream may still write to or move the buffer; afterwards the
    // buffer belongs to the caller and needs free().
    std::fclose(out_);
    std::free(buffer_);
  }
  // Puts code page 437 text into the screen memory at row, column (1-based).
  void put(int row, int column, std::string_view text, uint8_t attribute, uint16_t segment = kSegmentTextColour) {
    put_screen_text(*machine_, row, column, text, attribute, segment);
  }
  std::vector<std::string> output() {
    // The flush brings buffer_ and size_ up to date; the stream stays open, so a test may write
    // more and read again.
    std::fflush(out_);
    return lines_of(std::string(buffer_, size_));
  }
  std::string make_folder() {
    folder_ = temp_.string();
    return folder_;
  }

  std::unique_ptr<Machine> machine_;
  std::FILE* out_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  TempFolder temp_{"korvanta-transcript"};
  std::string folder_;
};

TEST_F(TranscriptTest, TextPointShowsTheHeadLineAndTwentyFiveRowsOfEighty) {
  put(1, 1, "Hallo", 0x1E);
  // The literal is split before the e because a hex escape takes in every hex digit that follows:
  // \xE1e would be one escape.
  put(12, 38,
      "Gr\x94\xE1"
      "e",
      0x07);                  // "Größe": ö 94h, ß E1h
  put(25, 80, "\xD9", 0x70);  // ┘
  Transcript transcript(out_, "");
  transcript.write_point(*machine_, PointKind::key);

  auto lines = output();
  // One head line and 25 rows, so lines[n] is screen row n.
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], "=== 0001 key ===");
  EXPECT_EQ(lines[1], "Hallo" + blanks(75));
  // 37 blanks, 5 characters and 38 blanks fill the 80 columns; the byte length is 82, as two of
  // the characters take two bytes in UTF-8.
  EXPECT_EQ(lines[12], blanks(37) +
                           "Gr\xC3\xB6\xC3\x9F"
                           "e" +
                           blanks(38));
  EXPECT_EQ(lines[25], blanks(79) + "\xE2\x94\x98");
  for (int row = 2; row <= 24; ++row) {
    if (row == 12) continue;
    EXPECT_EQ(lines[row], blanks(80)) << "row " << row;
  }
}

TEST_F(TranscriptTest, PointsCountOnAcrossTheProcessesOfASession) {
  Transcript transcript(out_, "");
  transcript.write_point(*machine_, PointKind::key);
  // The child attaches to the session's machine, as the interpreter does.
  const pid_t child = start_session_child(machine_->descriptor(), [](Machine& attached) {
    // The child's text is thrown away, so the parent's stream can show its point only as a gap in
    // the numbers.
    std::FILE* sink = std::fopen("/dev/null", "w");
    // _exit skips the exit handlers and stdio flushing inherited from the test process; the code
    // 10 fails the status check below.
    if (sink == nullptr) _exit(10);
    Transcript(sink, "").write_point(attached, PointKind::key);
  });
  ASSERT_GE(child, 0);
  int status = 0;
  // Waiting here fixes the order: the child has taken number 2 before the parent writes again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  transcript.write_point(*machine_, PointKind::pause);
  transcript.write_point(*machine_, PointKind::end);

  auto lines = output();
  // Three points of 26 lines each. The second in this stream, at lines[26], is numbered 0003
  // because the child used 0002.
  ASSERT_EQ(lines.size(), 78u);
  EXPECT_EQ(lines[0], "=== 0001 key ===");
  EXPECT_EQ(lines[26], "=== 0003 pause ===");
  EXPECT_EQ(lines[52], "=== 0004 end ===");
}

TEST_F(TranscriptTest, MonochromeModeShowsTheMonochromeScreenMemory) {
  // Only the mode byte in the BIOS data area changes, and that alone makes the transcript read the
  // other segment.
  machine_->set_bda8(kBdaVideoMode, kVideoModeTextMono);
  put(3, 1, "mono", 0x07, kSegmentTextMono);
  Transcript transcript(out_, "");
  transcript.write_point(*machine_, PointKind::key);
  auto lines = output();
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[3], "mono" + blanks(76));
}

TEST_F(TranscriptTest, GraphicsModeGivesOneLineInsteadOfTheRows) {
  machine_->set_bda8(kBdaVideoMode, kVideoModeVga640x480);
  Transcript transcript(out_, "");
  transcript.write_point(*machine_, PointKind::pause);
  auto lines = output();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "=== 0001 pause ===");
  EXPECT_NE(lines[1].find("graphics mode 12h"), std::string::npos) << lines[1];
}

TEST_F(TranscriptTest, DumpWritesTheRowsAndTheAttributeBytesOfEachPoint) {
  put(1, 1, "Hi", 0x1E);
  put(25, 79, "\xC4\xC4", 0x9F);  // ──
  std::string folder = make_folder();
  Transcript transcript(out_, folder);
  std::vector<std::string> pictures;
  // The hook records the path it is given instead of drawing, so the test sees when it is called
  // and with which name.
  transcript.set_graphics_dump([&](const Machine&, const std::string& path) { pictures.push_back(path); });
  transcript.write_point(*machine_, PointKind::key);
  machine_->set_bda8(kBdaVideoMode, kVideoModeVga640x480);
  transcript.write_point(*machine_, PointKind::end);

  auto rows = lines_of(read_host_file(folder + "/0001.txt"));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Hi" + blanks(78));
  EXPECT_EQ(rows[24], blanks(78) + "\xE2\x94\x80\xE2\x94\x80");

  auto attributes = lines_of(read_host_file(folder + "/0001.attr"));
  ASSERT_EQ(attributes.size(), 25u);
  std::string grey_row;
  // Each attribute is two hex digits, so a row is 160 characters; untouched cells hold 07h.
  for (int column = 0; column < 80; ++column) grey_row += "07";
  // Two cells take four digits, so substr(4) leaves the other 78 cells of the row.
  EXPECT_EQ(attributes[0], "1E1E" + grey_row.substr(4));
  EXPECT_EQ(attributes[1], grey_row);
  EXPECT_EQ(attributes[24], grey_row.substr(4) + "9F9F");

  auto graphics = lines_of(read_host_file(folder + "/0002.txt"));
  ASSERT_EQ(graphics.size(), 1u);
  EXPECT_NE(graphics[0].find("graphics mode"), std::string::npos);
  // A graphics point has no attribute bytes to dump; its number goes to the .txt file and the
  // picture instead.
  EXPECT_FALSE(std::filesystem::exists(folder + "/0002.attr"));
  EXPECT_EQ(pictures, std::vector<std::string>{folder + "/0002.png"});
}

TEST_F(TranscriptTest, ADumpThatCannotBeWrittenIsReported) {
  // The folder's parent exists but "missing" does not. Construction has to succeed: the exception
  // is expected from write_point, and one thrown here would fail the test.
  Transcript transcript(out_, make_folder() + "/missing");
  EXPECT_THROW(transcript.write_point(*machine_, PointKind::key), std::runtime_error);
}

}  // namespace
}  // namespace korvanta
