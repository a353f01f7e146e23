// Records the PC speaker into a WAV file (16-bit mono PCM, 44100 Hz): each
// tone as a square wave of 1193182 / divisor Hz, each silence and each gap
// between tones as zero samples, every entry at the sample its PIT start
// time gives, never at wall time. Several processes of a session append to
// one file in turn; the header's sizes are rewritten after each entry, so
// the file is a valid recording whenever one of them stops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/bios/speaker.h"

namespace korvanta {

inline constexpr uint32_t kWavSampleRateHz = 44100;
inline constexpr uint32_t kWavHeaderBytes = 44;
inline constexpr int16_t kWavAmplitude = 8000;

// The sample at which PIT time `pit` falls (rounded down).
uint64_t wav_sample_for_pit(uint64_t pit);

class WavRecorder : public SpeakerSink {
 public:
  // Opens `path` for recording. `start_new` (the session's first program)
  // empties it; otherwise the samples go after what earlier programs of the
  // session recorded, and a file without a header of this recorder's form
  // is started anew. Returns null and fills `error` when the file cannot be
  // opened.
  static std::unique_ptr<WavRecorder> open(const std::string& path, bool start_new, std::string& error);
  ~WavRecorder() override;
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // Never throws and never waits on anything but the file: a write failure
  // stops the recording with one line on stderr.
  void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) override;

 private:
  WavRecorder(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  bool record(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit);
  bool write_square_wave(uint16_t divisor, uint64_t first_sample, uint64_t from, uint64_t end);
  bool write_header(uint64_t data_bytes);

  int descriptor_;
  std::string path_;
  bool failed_ = false;
};

}  // namespace korvanta
