#include "frontends/headless/wav_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8);
constexpr uint64_t kMaxSamples = kMaxDataBytes / 2;
// Tones at or above half the sample rate cannot be represented (and no ear
// hears them); they are recorded as silence.
constexpr uint32_t kLowestAudibleDivisor = static_cast<uint32_t>(kPitHz / (kWavSampleRateHz / 2)) + 1;
constexpr std::size_t kChunkSamples = 4096;

void put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
  put16(at, value & 0xFFFF);
  put16(at + 2, value >> 16);
}

std::array<uint8_t, kWavHeaderBytes> make_header(uint64_t data_bytes) {
  std::array<uint8_t, kWavHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  put32(&h[4], static_cast<uint32_t>(data_bytes + kWavHeaderBytes - 8));
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put32(&h[16], 16);  // format chunk bytes
  put16(&h[20], 1);   // PCM
  put16(&h[22], 1);   // mono
  put32(&h[24], kWavSampleRateHz);
  put32(&h[28], kWavSampleRateHz * 2);  // bytes per second
  put16(&h[32], 2);                     // bytes per sample frame
  put16(&h[34], 16);                    // bits per sample
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], static_cast<uint32_t>(data_bytes));
  return h;
}

bool write_all(int descriptor, const void* data, std::size_t bytes, off_t offset) {
  const auto* at = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    ssize_t done = pwrite(descriptor, at, bytes, offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    at += done;
    bytes -= static_cast<std::size_t>(done);
    offset += done;
  }
  return true;
}

// True when the file starts with the header this recorder writes (sizes aside).
bool has_our_header(int descriptor) {
  std::array<uint8_t, kWavHeaderBytes> found{};
  if (pread(descriptor, found.data(), found.size(), 0) != static_cast<ssize_t>(found.size())) return false;
  auto expected = make_header(0);
  return std::equal(found.begin(), found.begin() + 4, expected.begin()) &&
         std::equal(found.begin() + 8, found.begin() + 40, expected.begin() + 8);
}

}  // namespace

uint64_t wav_sample_for_pit(uint64_t pit) {
  // Whole seconds apart from the rest, so the product cannot overflow.
  return pit / kPitHz * kWavSampleRateHz + pit % kPitHz * kWavSampleRateHz / kPitHz;
}

std::unique_ptr<WavRecorder> WavRecorder::open(const std::string& path, bool start_new, std::string& error) {
  // The session's first program makes the file new: a link or a fifo at the
  // name is replaced, never written through. The later ones append to a
  // regular file only and follow no link either.
  if (start_new && unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = "cannot record the speaker into " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int descriptor = ::open(path.c_str(), kFlags | (start_new ? O_CREAT | O_EXCL : O_CREAT), 0644);
  struct stat info {};
  if (descriptor >= 0 && (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(descriptor);
    descriptor = -1;
    errno = EINVAL;
  }
  if (descriptor < 0) {
    const std::string why = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    error = "cannot record the speaker into " + path + ": " + why;
    return nullptr;
  }
  std::unique_ptr<WavRecorder> recorder(new WavRecorder(descriptor, path));
  if (start_new || !has_our_header(descriptor)) {
    if (ftruncate(descriptor, 0) != 0 || !recorder->write_header(0)) {
      error = "cannot record the speaker into " + path + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  return recorder;
}

WavRecorder::~WavRecorder() { close(descriptor_); }

bool WavRecorder::write_header(uint64_t data_bytes) {
  auto header = make_header(data_bytes);
  return write_all(descriptor_, header.data(), header.size(), 0);
}

void WavRecorder::play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) {
  if (failed_) return;
  if (!record(divisor, start_pit, duration_pit)) {
    failed_ = true;
    std::fprintf(stderr, "the speaker recording into %s stopped: %s\n", path_.c_str(), std::strerror(errno));
  }
}

bool WavRecorder::record(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) {
  // The file itself says how far the session has recorded: another process
  // may have appended since this one last wrote.
  struct stat info {};
  if (fstat(descriptor_, &info) != 0) return false;
  uint64_t recorded = info.st_size > kWavHeaderBytes ? (static_cast<uint64_t>(info.st_size) - kWavHeaderBytes) / 2 : 0;
  uint64_t first = std::min(wav_sample_for_pit(start_pit), kMaxSamples);
  uint64_t end = std::min(wav_sample_for_pit(start_pit + duration_pit), kMaxSamples);
  if (end <= recorded) return true;
  uint64_t from = std::max(first, recorded);
  // Extending the file fills the gap before the entry with zero samples.
  if (ftruncate(descriptor_, static_cast<off_t>(kWavHeaderBytes + from * 2)) != 0) return false;
  if (divisor >= kLowestAudibleDivisor) {
    if (!write_square_wave(divisor, first, from, end)) return false;
  } else if (ftruncate(descriptor_, static_cast<off_t>(kWavHeaderBytes + end * 2)) != 0) {
    return false;
  }
  return write_header(end * 2);
}

bool WavRecorder::write_square_wave(uint16_t divisor, uint64_t first_sample, uint64_t from, uint64_t end) {
  // The wave starts high at the entry's first sample; it changes level
  // every half period, 1193182 / (2 * divisor) times a second.
  std::vector<uint8_t> chunk;
  chunk.reserve(kChunkSamples * 2);
  for (uint64_t sample = from; sample < end;) {
    chunk.clear();
    uint64_t chunk_end = std::min(end, sample + kChunkSamples);
    off_t offset = static_cast<off_t>(kWavHeaderBytes + sample * 2);
    for (; sample < chunk_end; ++sample) {
      uint64_t half_periods = (sample - first_sample) * 2 * kPitHz / (uint64_t{kWavSampleRateHz} * divisor);
      auto level = static_cast<uint16_t>(half_periods % 2 == 0 ? kWavAmplitude : -kWavAmplitude);
      chunk.push_back(static_cast<uint8_t>(level));
      chunk.push_back(static_cast<uint8_t>(level >> 8));
    }
    if (!write_all(descriptor_, chunk.data(), chunk.size(), offset)) return false;
  }
  return true;
}

}  // namespace korvanta
