#include "console/files.h"

#include <algorithm>
#include <optional>
#include <span>

#include "console/error.h"
#include "platform/ascii_case.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"

namespace korvanta {
namespace {

constexpr int64_t kPositionMost = 0xFFFFFFFF;
static_assert(kReadAheadBytes == kCarriedReadAheadBytes, "a hand-over carries the whole read-ahead");

// A FileMode cast from a carried byte can hold a value that is neither enumerator, hence the test.
bool known_mode(FileMode mode) { return mode == FileMode::input || mode == FileMode::binary; }

}  // namespace

std::string dos_file_name(std::string_view name) { return to_upper_ascii(name.substr(0, kFileNameMostChars)); }

// The critical error is looked at first, so a device error is raised even when the call itself
// returned kOk.
void DosFiles::check(uint16_t code) {
  if (std::optional<uint8_t> critical = remembered_critical_error(machine_.state().dos)) {
    raise_error(error_from_critical_code(*critical));
  }
  if (code != dos_code::kOk) raise_error(error_from_dos_code(code));
}

// The reference stays valid until the entry is erased, as map entries do not move.
DosFiles::OpenFile& DosFiles::open_entry(int number) {
  auto found = files_.find(number);
  if (found == files_.end()) raise_error(error::kBadFileNumber);
  return found->second;
}

DosFiles::OpenFile& DosFiles::binary_entry(int number) {
  OpenFile& file = open_entry(number);
  if (file.mode != FileMode::binary) raise_error(error::kBadFileMode);
  return file;
}

// The order of the tests decides which number is raised when several apply. The entry joins the
// map only at the very end, so a raise on the way leaves the number free.
void DosFiles::open_file(int number, std::string_view name, FileMode mode) {
  if (number < 1 || number > kFileNumberMost) raise_error(error::kBadFileNumber);
  if (name.empty()) raise_error(error::kBadFileName);
  if (files_.contains(number)) raise_error(error::kFileAlreadyOpen);
  if (!known_mode(mode)) raise_error(error::kBadFileMode);

  DosState& dos = machine_.state().dos;
  const std::string dos_name = dos_file_name(name);
  OpenFile file;
  file.mode = mode;
  clear_critical_error(dos);
  const DosAccess access = mode == FileMode::input ? DosAccess::read : DosAccess::read_write;
  uint16_t code = dos_open(dos, dos_name, access, file.handle);
  bool handle_open = code == dos_code::kOk;
  // Only a file that is plainly missing gets created; with a device error remembered, the "not
  // found" is no proof that the file is absent.
  if (mode == FileMode::binary && code == dos_code::kFileNotFound && !remembered_critical_error(dos)) {
    code = dos_create(dos, dos_name, false, file.handle);
    handle_open = code == dos_code::kOk;
  }
  // The read-ahead is part of the open: a medium that cannot be read fails
  // here.
  if (mode == FileMode::input && handle_open && !remembered_critical_error(dos)) {
    code = dos_read(dos, file.handle, file.read_ahead, file.read_ahead_bytes);
  }
  // A failed open leaves nothing open.
  if (code != dos_code::kOk || remembered_critical_error(dos)) {
    // Closed before check, which throws; the result of this close is dropped so that the open's
    // own failure is the one raised.
    if (handle_open) dos_close(dos, file.handle);
    check(code);
  }
  files_.emplace(number, file);
}

uint32_t DosFiles::file_length(int number) {
  OpenFile& file = open_entry(number);
  DosState& dos = machine_.state().dos;
  clear_critical_error(dos);
  uint32_t length_bytes = 0;
  check(dos_file_length(dos, file.handle, length_bytes));
  return length_bytes;
}

// The buffer starts at full size and is cut to what DOS delivered: asking for 100 bytes with 40
// left returns 40 and moves the position by 40. A failed read raises before the position changes.
std::string DosFiles::read_bytes(int number, int count) {
  OpenFile& file = binary_entry(number);
  if (count < 0 || count > kReadBytesMost) raise_error(error::kInvalidArgument);
  DosState& dos = machine_.state().dos;
  std::string bytes(static_cast<size_t>(count), '\0');
  std::span<uint8_t> buffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  uint32_t got = 0;
  clear_critical_error(dos);
  check(dos_read(dos, file.handle, buffer, got));
  bytes.resize(got);
  file.position += got;
  return bytes;
}

void DosFiles::seek_file(int number, int64_t position) {
  OpenFile& file = binary_entry(number);
  // Tested while still 64 bits wide, because the cast below would wrap 4294967296 to 0.
  if (position < 0 || position > kPositionMost) raise_error(error::kOutOfRange);
  DosState& dos = machine_.state().dos;
  uint32_t reached = 0;
  clear_critical_error(dos);
  check(dos_seek(dos, file.handle, static_cast<uint32_t>(position), SeekOrigin::start, reached));
  file.position = reached;
}

void DosFiles::close_file(int number) {
  auto found = files_.find(number);
  if (found == files_.end()) return;
  // Copied out first, because erasing the entry destroys it.
  const uint16_t handle = found->second.handle;
  // The number is free whatever the close says: DOS gives the handle up.
  files_.erase(found);
  DosState& dos = machine_.state().dos;
  clear_critical_error(dos);
  check(dos_close(dos, handle));
}

void DosFiles::close_all_files() {
  std::optional<uint16_t> first_failure;
  // Ends even when closes fail, since close_file erases the entry before it can raise.
  while (!files_.empty()) {
    try {
      close_file(files_.begin()->first);
    } catch (const ErrorRaised& failure) {
      if (!first_failure) first_failure = failure.number;
    }
  }
  if (first_failure) raise_error(*first_failure);
}

// Copies only: the files stay open and usable here, which matters if the exec fails.
std::vector<CarriedFile> DosFiles::carried_files() const {
  std::vector<CarriedFile> carried;
  for (const auto& [number, file] : files_) {
    CarriedFile entry{};
    entry.number = static_cast<uint16_t>(number);
    entry.handle = file.handle;
    entry.mode = static_cast<uint8_t>(file.mode);
    entry.position = file.position;
    entry.read_ahead_bytes = file.read_ahead_bytes;
    // The whole buffer is copied, and read_ahead_bytes tells how much of it counts.
    std::copy(file.read_ahead.begin(), file.read_ahead.end(), entry.read_ahead);
    carried.push_back(entry);
  }
  return carried;
}

void DosFiles::adopt_carried_files(std::span<const CarriedFile> files) {
  for (const CarriedFile& entry : files) {
    const auto mode = static_cast<FileMode>(entry.mode);
    if (entry.number < 1 || entry.number > kFileNumberMost || files_.contains(entry.number) || !known_mode(mode) ||
        entry.read_ahead_bytes > kReadAheadBytes) {
      continue;
    }
    OpenFile file;
    file.handle = entry.handle;
    file.mode = mode;
    file.position = entry.position;
    file.read_ahead_bytes = entry.read_ahead_bytes;
    std::copy(entry.read_ahead, entry.read_ahead + kReadAheadBytes, file.read_ahead.begin());
    files_.emplace(entry.number, file);
  }
}

void DosFiles::make_directory(std::string_view path) {
  // Whatever DOS says (an existing directory, a missing parent, a denied or
  // bad drive), the program hears 5.
  if (dos_make_folder(machine_.state().dos, path) != dos_code::kOk) raise_error(error::kInvalidArgument);
}

void DosFiles::change_directory(std::string_view path) {
  if (dos_change_folder(machine_.state().dos, path) != dos_code::kOk) raise_error(error::kPathNotFound);
}

}  // namespace korvanta
