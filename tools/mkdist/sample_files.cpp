#include "tools/mkdist/sample_files.h"

#include <algorithm>
#include <string_view>

namespace korvanta {
namespace {

constexpr uint8_t kFormatVersion = 1;

// The same bytes on every build: a linear congruential generator seeded
// from the file's name, so each file has data of its own.
class DataBytes {
 public:
  explicit DataBytes(std::string_view name) {
    for (char c : name) state_ = state_ * 31 + static_cast<uint8_t>(c);
  }
  uint8_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<uint8_t>(state_ >> 16);
  }

 private:
  uint32_t state_ = 2166136261u;
};

void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

void put_text(std::vector<uint8_t>& out, size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Fills from `from` to the end with records of `record_bytes`: a 16-bit
// record number, then data.
void fill_records(std::vector<uint8_t>& out, size_t from, size_t record_bytes, std::string_view name) {
  DataBytes data(name);
  uint32_t record = 0;
  for (size_t at = from; at < out.size(); ++at) {
    const size_t in_record = (at - from) % record_bytes;
    if (in_record == 0) ++record;
    if (in_record == 0)
      out[at] = static_cast<uint8_t>(record);
    else if (in_record == 1)
      out[at] = static_cast<uint8_t>(record >> 8);
    else
      out[at] = data.next();
  }
}

size_t records_in(size_t bytes, size_t record_bytes) { return (bytes + record_bytes - 1) / record_bytes; }

}  // namespace

std::vector<uint8_t> own_name_data_file(const ManifestEntry& entry) {
  constexpr size_t kHeaderBytes = 7;
  constexpr size_t kRecordBytes = 64;
  std::vector<uint8_t> out(entry.size_bytes, 0);
  const size_t data_from = kHeaderBytes + entry.name.size();
  if (out.size() < data_from) return out;
  put_text(out, 0, "KD");
  out[2] = kFormatVersion;
  put32(out, 3, static_cast<uint32_t>(out.size() - data_from));
  put_text(out, kHeaderBytes, entry.name);
  fill_records(out, data_from, kRecordBytes, entry.name);
  return out;
}

std::vector<uint8_t> signature_data_file(const ManifestEntry& entry) {
  constexpr size_t kHeaderBytes = 16;
  constexpr size_t kRecordBytes = 24;
  std::vector<uint8_t> out(entry.size_bytes, 0);
  if (out.size() < kHeaderBytes) return out;
  const size_t data_bytes = out.size() - kHeaderBytes;
  put_text(out, 0, "KOR1");
  put16(out, 4, kFormatVersion);
  put16(out, 6, static_cast<uint32_t>(records_in(data_bytes, kRecordBytes)));
  put32(out, 8, static_cast<uint32_t>(data_bytes));
  // Bytes 12-15 stay free for later versions of the format.
  fill_records(out, kHeaderBytes, kRecordBytes, entry.name);
  return out;
}

std::vector<uint8_t> overlay_file(const ManifestEntry& entry) {
  constexpr size_t kHeaderBytes = 32;
  constexpr std::string_view kTag = "KORVANTA overlay\x1A";
  std::vector<uint8_t> out(entry.size_bytes, 0);
  if (out.size() < kHeaderBytes) return out;
  put_text(out, 0, kTag);
  put16(out, kTag.size(), kFormatVersion);
  put32(out, kTag.size() + 2, static_cast<uint32_t>(out.size() - kHeaderBytes));
  put_text(out, kTag.size() + 6, entry.name.substr(0, kHeaderBytes - kTag.size() - 6));
  DataBytes image(entry.name);
  for (size_t at = kHeaderBytes; at < out.size(); ++at) out[at] = image.next();
  return out;
}

std::vector<uint8_t> demo_program_file(const ManifestEntry& entry) {
  constexpr size_t kPageBytes = 512;
  constexpr size_t kHeaderParagraphs = 2;
  constexpr size_t kHeaderBytes = kHeaderParagraphs * 16;
  // push cs; pop ds; mov dx,000Eh; mov ah,09h; int 21h; mov ax,4C00h;
  // int 21h; then the line, ended by "$" for DOS's string output.
  constexpr uint8_t kCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  constexpr std::string_view kLine = "KORVANTA Demonstration\r\n$";
  std::vector<uint8_t> out(entry.size_bytes, 0);
  if (out.size() < kHeaderBytes + sizeof kCode + kLine.size()) return out;
  put_text(out, 0, "MZ");
  put16(out, 2, static_cast<uint32_t>(out.size() % kPageBytes));             // bytes in the last page
  put16(out, 4, static_cast<uint32_t>(records_in(out.size(), kPageBytes)));  // pages, the last one partial
  put16(out, 6, 0);                                                          // no relocations
  put16(out, 8, kHeaderParagraphs);
  put16(out, 10, 0x0010);  // paragraphs needed beyond the image
  put16(out, 12, 0xFFFF);  // as much as there is
  put16(out, 14, 0);       // SS, relative to the image
  put16(out, 16, 0xFFFE);  // SP
  put16(out, 20, 0);       // IP
  put16(out, 22, 0);       // CS
  put16(out, 24, 0x001C);  // relocation table offset
  std::copy(std::begin(kCode), std::end(kCode), out.begin() + kHeaderBytes);
  put_text(out, kHeaderBytes + sizeof kCode, kLine);
  return out;
}

}  // namespace korvanta
