#include "platform/machine/kit_programs.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvanta {
namespace {

constexpr char kNoteOwner[] = "KORVANTA";
constexpr uint32_t kNoteType = 0x4B4F5256;  // "KORV"
constexpr uint32_t kNoteVersion = 1;
// A note segment bigger than this is none of ours.
constexpr size_t kMostNoteBytes = 4096;
// A program with more program headers than this is none of ours either
// (ours have about a dozen).
constexpr uint16_t kMostProgramHeaders = 64;

struct KitNote {
  uint32_t owner_bytes;
  uint32_t description_bytes;
  uint32_t type;
  char owner[12];  // "KORVANTA" and its NUL, padded to four bytes
  uint32_t version;
};

// Every program that links the machine carries the note: this file is
// pulled in by the machine's descriptor handling.
__attribute__((section(".note.korvanta"), used, aligned(4)))
const KitNote kKitNote = {sizeof kNoteOwner, sizeof(uint32_t), kNoteType, "KORVANTA", kNoteVersion};

bool read_at(int descriptor, void* buffer, size_t bytes, uint64_t offset) {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t got = pread(descriptor, out + done, bytes - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

constexpr uint32_t padded(uint32_t bytes) { return (bytes + 3U) & ~3U; }

bool holds_kit_note(const std::vector<uint8_t>& notes) {
  for (size_t at = 0; at + 12 <= notes.size();) {
    uint32_t head[3];
    std::memcpy(head, notes.data() + at, sizeof head);
    const size_t owner_at = at + 12;
    const size_t description_at = owner_at + padded(head[0]);
    const size_t next = description_at + padded(head[1]);
    if (next > notes.size() || next <= at) return false;
    if (head[0] == sizeof kNoteOwner && head[2] == kNoteType &&
        std::memcmp(notes.data() + owner_at, kNoteOwner, sizeof kNoteOwner) == 0) {
      return true;
    }
    at = next;
  }
  return false;
}

}  // namespace

bool is_kit_program(int descriptor) {
  // Every program a session starts is asked this: the header and the
  // program headers are read in one go each, not one header at a time.
  Elf64_Ehdr header{};
  if (!read_at(descriptor, &header, sizeof header, 0)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > kMostProgramHeaders) {
    return false;
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!read_at(descriptor, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff)) return false;
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_NOTE || segment.p_filesz > kMostNoteBytes) continue;
    std::vector<uint8_t> notes(segment.p_filesz);
    if (!read_at(descriptor, notes.data(), notes.size(), segment.p_offset)) return false;
    if (holds_kit_note(notes)) return true;
  }
  return false;
}

void keep_from_exec(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFD);
  if (flags >= 0) fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

void pass_to_exec(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFD);
  if (flags >= 0) fcntl(descriptor, F_SETFD, flags & ~FD_CLOEXEC);
}

}  // namespace korvanta
