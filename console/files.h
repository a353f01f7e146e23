// Files by number and directories, as the programs use them: opening for
// input or for byte access, the length, byte reads and positioning, closing,
// and making and changing directories. Every failure is raised as an error
// number; a device error that DOS's critical-error handler answered with
// "ignore" is raised by the number of its critical code.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/carried_files.h"
#include "platform/machine/machine.h"

namespace korvanta {

enum class FileMode : uint8_t {
  input,   // read-only; the file must exist
  binary,  // read and write at byte positions; a missing file is created empty
};

inline constexpr int kFileNumberMost = 255;
inline constexpr size_t kFileNameMostChars = 255;
inline constexpr size_t kReadAheadBytes = 128;
inline constexpr int kReadBytesMost = 32767;

// One per program. Does not own the machine, which must outlive it; the
// files it opened stay open until closed (end_program closes them all).
class DosFiles {
 public:
  explicit DosFiles(Machine& machine) : machine_(machine) {}
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Opens `name` (a-z upper-cased, cut to 255 characters, relative to the
  // current drive and folder) as file `number` (1-255, else 52). Empty name
  // 64; number in use 55; an unknown mode 54; DOS's refusals by their codes
  // (missing file in input mode 53, missing path 76, too many files 67,
  // access denied 75); device errors by their critical codes. A failed open
  // leaves the number free.
  void open_file(int number, std::string_view name, FileMode mode);
  // The file's length in bytes; the position stays. Not open: 52.
  uint32_t file_length(int number);
  // Up to `count` (0-32767, else 5) bytes from the position with one DOS
  // read; fewer, possibly none, at the end of the file. Not open 52, not
  // binary 54.
  std::string read_bytes(int number, int count);
  // The position of the next byte read, counted from 0 (0-4294967295,
  // else 6). Not open 52, not binary 54.
  void seek_file(int number, int64_t position);
  // Closes the file and frees its number; a number not open is ignored.
  void close_file(int number);
  // Closes every open file; raises the first failure once all are closed.
  void close_all_files();

  // DOS directory creation; any failure: 5.
  void make_directory(std::string_view path);
  // Makes `path` the current folder of the drive it names (or of the
  // current drive); any failure: 76.
  void change_directory(std::string_view path);

  bool is_open(int number) const { return files_.contains(number); }

  // The open files as a hand-over carries them to the module that takes
  // this program's place; their DOS handles stay open across the exec.
  std::vector<CarriedFile> carried_files() const;
  // Takes back what a hand-over carried: each file under its number, with
  // its handle, mode, position and read-ahead. An entry whose number is in
  // use, out of range, or whose mode is unknown is left out.
  void adopt_carried_files(std::span<const CarriedFile> files);

 private:
  struct OpenFile {
    uint16_t handle = 0;
    FileMode mode = FileMode::input;
    uint32_t position = 0;
    std::array<uint8_t, kReadAheadBytes> read_ahead{};
    uint32_t read_ahead_bytes = 0;
  };

  OpenFile& open_entry(int number);
  OpenFile& binary_entry(int number);
  // Raises the remembered critical error, else DOS code `code` when not 0.
  void check(uint16_t code);

  Machine& machine_;
  std::map<int, OpenFile> files_;
};

// A file name as DOS gets it from open_file: a-z upper-cased, at most 255
// characters.
std::string dos_file_name(std::string_view name);

}  // namespace korvanta
