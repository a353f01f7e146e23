/*
 * Makes FAT12 and FAT16 images by running host programs, then finds and changes bytes of an image
 * held in memory as a string. Both image makers go through run_host_tool and pass on its text,
 * empty for success. image_offsets turns the boot sector into the byte offsets that set_fat_entry
 * and root_entry work from.
 */
#include "tests/support/disk_images.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace korvanta {
namespace {

uint32_t le(const std::string& bytes, uint64_t offset, int count) {
  uint32_t value = 0;
  // Goes from the highest byte down: 00h 02h gives 0x0200, 512. The cast keeps bytes from 80h up
  // from being sign-extended over the rest.
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<uint64_t>(i)]);
  return value;
}

}  // namespace

std::string run_host_tool(const std::vector<std::string>& argv, std::string* output) {
  int pipe_fds[2];
  // The flag closes both pipe ends at exec; the copies dup2 makes lack it, so the tool keeps its
  // output.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    std::vector<char*> pointers;
    for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    execvp(pointers[0], pointers.data());
    // Reached only when execvp fails; _exit skips the exit handlers copied from the test process.
    _exit(127);
  }
  // While the parent holds a write end, the read loop would never see the end of the output.
  close(pipe_fds[1]);
  std::string said;
  char buffer[4096];
  // Drained before waitpid, since a tool that fills the pipe would block and never end.
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<size_t>(got));
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (output != nullptr) *output = said;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  std::string line;
  for (const auto& argument : argv) line += argument + " ";
  // Status -1 stands for a tool that did not exit by itself, such as one killed by a signal.
  return line + "ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " + said;
}

std::string make_fat_image(const std::string& path, int bits, int kib, const std::string& label,
                           const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"mkfs.fat", "-C", "-F", std::to_string(bits), "-n", label};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(path);
  argv.push_back(std::to_string(kib));
  return run_host_tool(argv);
}

std::string copy_into_image(const std::string& image, const std::vector<std::string>& host_files,
                            const std::string& image_path) {
  std::vector<std::string> argv = {"mcopy", "-i", image};
  argv.insert(argv.end(), host_files.begin(), host_files.end());
  argv.push_back(image_path);
  return run_host_tool(argv);
}

ImageOffsets image_offsets(const std::string& bytes) {
  ImageOffsets offsets;
  offsets.bytes_per_sector = le(bytes, 11, 2);
  offsets.cluster_bytes = offsets.bytes_per_sector * le(bytes, 13, 1);
  const uint32_t reserved = le(bytes, 14, 2);
  const uint32_t fats = le(bytes, 16, 1);
  const uint32_t root_entries = le(bytes, 17, 2);
  const uint32_t per_fat = le(bytes, 22, 2);
  // Any other type text makes set_fat_entry use 12-bit entries.
  offsets.fat16 = std::string(bytes, 54, 5) == "FAT16";
  offsets.first_fat = uint64_t{reserved} * offsets.bytes_per_sector;
  offsets.second_fat = offsets.first_fat + uint64_t{per_fat} * offsets.bytes_per_sector;
  offsets.root = offsets.first_fat + uint64_t{fats} * per_fat * offsets.bytes_per_sector;
  // Rounds the root folder up to whole sectors: 100 entries take 3200 bytes, 7 sectors of 512, so
  // data starts 3584 bytes after root.
  offsets.data = offsets.root + (uint64_t{root_entries} * 32 + offsets.bytes_per_sector - 1) /
                                    offsets.bytes_per_sector * offsets.bytes_per_sector;
  return offsets;
}

void set_fat_entry(std::string& bytes, const ImageOffsets& offsets, uint64_t fat_offset, uint32_t cluster,
                   uint32_t value) {
  if (offsets.fat16) {
    poke(bytes, fat_offset + uint64_t{cluster} * 2, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
    return;
  }
  // Two 12-bit entries share three bytes: cluster 2 starts at byte 3, cluster 3 at byte 4, in its
  // high half. The masks keep the neighbour's four bits. Only the FAT copy at fat_offset changes.
  const uint64_t at = fat_offset + uint64_t{cluster} * 3 / 2;
  uint32_t pair = le(bytes, at, 2);
  pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value & 0xFFF) << 4 : (pair & 0xF000) | (value & 0xFFF);
  poke(bytes, at, {static_cast<uint8_t>(pair), static_cast<uint8_t>(pair >> 8)});
}

void poke(std::string& bytes, uint64_t offset, std::initializer_list<uint8_t> values) {
  for (uint8_t value : values) bytes[offset++] = static_cast<char>(value);
}

// Looks at each 32-byte slot up to the data area, without stopping at an unused one. 0 can mean
// not found because the boot sector lies there.
uint64_t root_entry(const std::string& bytes, const ImageOffsets& offsets, const std::string& name11) {
  for (uint64_t at = offsets.root; at < offsets.data; at += 32) {
    if (bytes.compare(at, 11, name11) == 0) return at;
  }
  return 0;
}

}  // namespace korvanta
