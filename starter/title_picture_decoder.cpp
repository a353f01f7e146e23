#include "starter/title_picture_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "console/error.h"
#include "platform/dos_codes.h"
#include "platform/dos_files.h"
#include "platform/screen_write.h"
#include "platform/vga.h"
#include "starter/picture_code_blocks.h"

namespace korvanta {
namespace {

// Bytes C1h-FFh repeat the byte after them (byte - C0h) times; C0h and
// everything below it stand for themselves.
constexpr uint8_t kRunCodeBase = 0xC0;

// Map mask for the plane each plane state writes: 2, 1, 0, 3.
constexpr uint8_t kPlaneStateMask[] = {0x04, 0x02, 0x01, 0x08};
// The plane each of them enables.
constexpr int kPlaneOfState[] = {std::countr_zero(kPlaneStateMask[0]), std::countr_zero(kPlaneStateMask[1]),
                                 std::countr_zero(kPlaneStateMask[2]), std::countr_zero(kPlaneStateMask[3])};

// The compressed data, one block at a time.
class BlockReader {
 public:
  BlockReader(DosState& dos, uint16_t handle, std::span<uint8_t> buffer, uint16_t full_blocks,
              uint16_t last_block_bytes)
      : dos_(dos), handle_(handle), buffer_(buffer), full_blocks_(full_blocks), last_block_bytes_(last_block_bytes) {}

  // Reads the file's 12-byte name, and where the first block fits into the
  // buffer beside it, that block in the same read: one system call fewer
  // for a picture of one block. False when the name is not all there.
  bool read_name() {
    const uint32_t first_block = full_blocks_ > 0 ? kPictureBlockBytes : last_block_bytes_;
    if (first_block == 0 || kPictureHeaderBytes + first_block > buffer_.size()) return read(kPictureHeaderBytes);
    const uint32_t count = kPictureHeaderBytes + first_block;
    next_block();   // the block is counted off, as its own read would count it
    const bool whole = read(count);
    if (end_ < kPictureHeaderBytes) return false;
    position_ = kPictureHeaderBytes;
    // A block that came back short ends the data before its first code,
    // as its own read would have.
    ended_ = !whole;
    block_waiting_ = whole;
    return true;
  }

  // The next block into the buffer; false when the data has ended or a read
  // came back short.
  bool fill() {
    if (ended_) return false;
    if (block_waiting_) {
      block_waiting_ = false;
      return true;
    }
    const uint32_t count = next_block();
    return count > 0 && read(count);
  }

  // The bytes of the block not decoded yet; `used` of them are now.
  std::span<const uint8_t> rest() const { return std::span<const uint8_t>(buffer_).subspan(position_, end_ - position_); }
  void take(size_t used) { position_ += static_cast<uint32_t>(used); }
  bool used_up() const { return position_ >= end_; }
  uint8_t next() { return buffer_[position_++]; }

 private:
  // Reads `count` bytes into the start of the buffer; false on a short read.
  bool read(uint32_t count) {
    uint32_t got = 0;
    const uint16_t code = dos_read(dos_, handle_, buffer_.first(count), got);
    position_ = 0;
    end_ = got;
    return code == dos_code::kOk && got == count;
  }

  // Counts off the next block and returns its bytes; 0 when none is left.
  uint32_t next_block() {
    if (full_blocks_ > 0) {
      --full_blocks_;
      return kPictureBlockBytes;
    }
    const uint32_t count = last_block_bytes_;
    last_block_bytes_ = 0;
    return count;
  }

  DosState& dos_;
  uint16_t handle_;
  std::span<uint8_t> buffer_;
  uint16_t full_blocks_;
  uint16_t last_block_bytes_;
  uint32_t position_ = 0;
  uint32_t end_ = 0;
  bool block_waiting_ = false;   // the name's read brought the first block
  bool ended_ = false;           // that block came back short
};

constexpr int kRunMostBytes = 0xFF - kRunCodeBase;
constexpr int kPieceBytes = 16;

// Sixteen bytes of each value, to store a run's bytes without spreading
// the value over a register first.
struct alignas(kPieceBytes) Piece {
  uint8_t bytes[kPieceBytes];
};
constexpr std::array<Piece, 256> kRunPieces = [] {
  std::array<Piece, 256> pieces{};
  for (int value = 0; value < 256; ++value) {
    for (uint8_t& byte : pieces[value].bytes) byte = static_cast<uint8_t>(value);
  }
  return pieces;
}();

// One code into the stage at `out`: `count` (1-63) bytes of `value`, a
// literal being a run of one. Stores whole pieces, one for the most codes
// and four for a long run; what passes the code is written over by the
// codes that follow, or never reaches the planes.
inline uint8_t* stage_code(uint8_t* out, uint8_t value, uint32_t count) {
  const Piece piece = kRunPieces[value];
  std::memcpy(out, piece.bytes, kPieceBytes);
  if (count > kPieceBytes) [[unlikely]] {
    std::memcpy(out + kPieceBytes, piece.bytes, kPieceBytes);
    std::memcpy(out + 2 * kPieceBytes, piece.bytes, kPieceBytes);
    std::memcpy(out + 3 * kPieceBytes, piece.bytes, kPieceBytes);
  }
  return out + count;
}

// Video memory as the picture stream fills it: four plane lines on the same
// 80 bytes. The expanded bytes are gathered in a small stage, in stream
// order, so that the expansion needs no test for a line's end; whole plane
// lines go from there straight into the plane each line's map mask enables
// (the format changes the map mask at the end of each line), and the map
// mask is left as the last line's end sets it. The stage stays in the
// cache.
class PictureStream {
 public:
  PictureStream(Machine& machine, CodeExpansion expansion)
      : machine_(machine), blocks_(expansion == CodeExpansion::fastest && code_blocks_available()) {
    select_planes(machine_, kPlaneStateMask[0]);
  }

  // Expands the codes of `codes` into the stream and returns how many it
  // took: all of them, or all but a last run code whose byte to repeat is
  // still to come.
  size_t expand(std::span<const uint8_t> codes) {
    const uint8_t* code = codes.data();
    // Every code read here has a byte after it; the last byte is left to
    // the end.
    const uint8_t* const last = code + codes.size() - (codes.empty() ? 0 : 1);
    // A local end of the stage, so that the stores into the stage are not
    // taken for changes of it.
    uint8_t* out = out_;
    while (code < last) {
      // Slices of codes that expand to no more than the stage has room
      // for; a run code on a slice's last byte takes its byte from the
      // next one. The blocks take a slice's whole 64-byte blocks, the loop
      // below the rest.
      const uint8_t* const slice_end = last - code > kSliceBytes ? code + kSliceBytes : last;
      if (blocks_) code = expand_code_blocks(code, slice_end, out);
      while (code < slice_end) {
        const uint8_t first = code[0];
        // A literal is one byte: no piece for it.
        if (first > kRunCodeBase) {
          out = stage_code(out, code[1], first - kRunCodeBase);
          code += 2;
        } else {
          *out++ = first;
          ++code;
        }
      }
      if (out - stage_.data() >= kDrainBytes) out = write_lines(out);
    }
    if (code == last && !codes.empty() && *code <= kRunCodeBase) out = stage_code(out, *code++, 1);
    out_ = out - stage_.data() >= kDrainBytes ? write_lines(out) : out;
    return static_cast<size_t>(code - codes.data());
  }

  // The byte after a run code that ended a block.
  void put_run(uint8_t value, int count) {
    out_ = stage_code(out_, value, static_cast<uint32_t>(count));
    if (out_ - stage_.data() >= kDrainBytes) out_ = write_lines(out_);
  }

  // Writes what is left, the start of the plane line the data ended in
  // included.
  void finish() {
    out_ = write_lines(out_);
    const auto rest_bytes = static_cast<size_t>(out_ - stage_.data());
    if (rest_bytes > 0) vga_memory_write_line(machine_, offset_, std::span(stage_).first(rest_bytes));
    out_ = stage_.data();
  }

  static void select_planes(Machine& machine, uint8_t mask) {
    vga_sequencer_write(machine, kPortSequencerIndex, kSequencerMapMask);
    vga_sequencer_write(machine, kPortSequencerData, mask);
  }

 private:
  // Writes the stage's whole plane lines and moves the rest to its start;
  // returns the stage's new end. Each line goes straight into the one plane
  // its plane state's map mask enables; the map mask is written once at the
  // end, for the line that comes next, as a write at each line's end would
  // have left it. Nothing reads the planes' map mask between two lines.
  uint8_t* write_lines(uint8_t* out) {
    VgaState& vga = machine_.state().vga;
    const uint8_t* line = stage_.data();
    // Locals: the stores into the planes would otherwise make the compiler
    // read these back after every line.
    int plane_state = plane_state_;
    uint16_t offset = offset_;
    auto write_one = [&] {
      vga_plane_write_line(vga, kPlaneOfState[plane_state], offset,
                           std::span<const uint8_t, kPlaneLineBytes>(line, kPlaneLineBytes));
      line += kPlaneLineBytes;
      plane_state = (plane_state + 1) % kPlaneCount;
      // After the fourth plane the next scan line starts 80 bytes on; a
      // 16-bit offset, so it stays inside segment A000h.
      if (plane_state == 0) offset = static_cast<uint16_t>(offset + kPlaneLineBytes);
    };
    // One line at a time up to the next scan line; then a scan line's four
    // plane lines at once, each plane known without the plane state, as
    // long as no line wraps at the segment's end; then the rest.
    while (plane_state != 0 && out - line >= kPlaneLineBytes) write_one();
    while (plane_state == 0 && out - line >= kPlaneCount * kPlaneLineBytes &&
           offset <= kPlaneBytes - kPlaneLineBytes) {
      for (int state = 0; state < kPlaneCount; ++state) {
        vga_plane_write_line(vga, kPlaneOfState[state], offset,
                             std::span<const uint8_t, kPlaneLineBytes>(line + state * kPlaneLineBytes, kPlaneLineBytes));
      }
      line += kPlaneCount * kPlaneLineBytes;
      offset = static_cast<uint16_t>(offset + kPlaneLineBytes);
    }
    while (out - line >= kPlaneLineBytes) write_one();
    plane_state_ = plane_state;
    offset_ = offset;
    select_planes(machine_, kPlaneStateMask[plane_state]);
    const auto rest = static_cast<size_t>(out - line);
    std::memmove(stage_.data(), line, rest);
    return stage_.data() + rest;
  }

  static constexpr int kDrainBytes = 40 * kPlaneLineBytes;
  // Long enough that the blocks leave little of a slice to the loop.
  static constexpr int kSliceBytes = 1024;
  // The most a slice expands to: every other byte a run of 63, and one
  // more run that its last byte may start.
  static constexpr int kSliceMostBytes = (kSliceBytes / 2 + 1) * kRunMostBytes;

  // How far past the stage's end a slice's stores may reach: a code's
  // pieces 64 bytes past its start, the blocks' stores 64 past their end.
  static constexpr int kOverreachBytes = std::max(kRunMostBytes + 1, kCodeBlockOverreachBytes);

  Machine& machine_;
  const bool blocks_;   // whole blocks of codes at once
  // Not cleared: only bytes the codes have written are read from it.
  std::array<uint8_t, kDrainBytes + kSliceMostBytes + kOverreachBytes> stage_;
  uint8_t* out_ = stage_.data();
  uint16_t offset_ = 0;     // where the next plane line starts
  int plane_state_ = 0;     // 0-3 for the plane states 1-4
};

// Block by block; a run code that ends a block takes its byte from the
// first byte of the next one, and no block means the data has ended.
void decode(BlockReader& reader, PictureStream& stream) {
  if (!reader.fill()) return;
  for (;;) {
    reader.take(stream.expand(reader.rest()));
    if (!reader.used_up()) {
      const uint8_t code = reader.next();
      if (!reader.fill()) return;
      stream.put_run(reader.next(), code - kRunCodeBase);
    }
    if (reader.used_up() && !reader.fill()) return;
  }
}

}  // namespace

PictureBlocks picture_blocks(uint32_t file_bytes) {
  const uint32_t data_bytes = file_bytes > kPictureHeaderBytes ? file_bytes - kPictureHeaderBytes : 0;
  const uint32_t full_blocks = data_bytes / kPictureBlockBytes;
  if (full_blocks > std::numeric_limits<uint16_t>::max()) raise_error(error::kOutOfRange);
  return {static_cast<uint16_t>(full_blocks), static_cast<uint16_t>(data_bytes - full_blocks * kPictureBlockBytes)};
}

void ShowTitlePicture(Machine& machine, std::string_view file_name, std::span<uint8_t> picture_buffer,
                      uint16_t full_blocks, uint16_t last_block_bytes, CodeExpansion expansion) {
  const size_t name_end = file_name.find('\0');
  if (name_end != std::string_view::npos) file_name = file_name.substr(0, name_end);

  DosState& dos = machine.state().dos;
  uint16_t handle = 0;
  if (picture_buffer.size() >= kPictureBlockBytes &&
      dos_open(dos, file_name, DosAccess::read, handle) == dos_code::kOk) {
    BlockReader reader(dos, handle, picture_buffer, full_blocks, last_block_bytes);
    if (reader.read_name()) {
      // The whole picture is one change of the screen: a frontend shows it
      // finished, and the lines' own marks cost nothing inside it.
      ScreenWrite write(machine);
      PictureStream stream(machine, expansion);
      decode(reader, stream);
      stream.finish();
    }
    dos_close(dos, handle);
  }
  // Whatever stopped the drawing, the planes are left as the mode set them.
  PictureStream::select_planes(machine, kMapMaskPlanes);
}

}  // namespace korvanta
