// The window and the sound card as a program's start sets them up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "frontends/audio/speaker_schedule.h"
#include "frontends/headless/wav_recorder.h"
#include "frontends/launcher.h"
#include "platform/bios/tone_queue.h"
#include "tests/frontends/window_test_display.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

// Samples that are not zero, in a file of 16-bit samples after `skip` bytes.
std::size_t sounding_samples(const std::string& bytes, std::size_t skip) {
  std::size_t count = 0;
  for (std::size_t at = skip; at + 1 < bytes.size(); at += 2) count += bytes[at] != 0 || bytes[at + 1] != 0;
  return count;
}

struct WindowLaunchFixture : ::testing::Test {
  // Runs launch_program in a child with the window frontend and the given
  // variables; returns its exit status, its stderr in `err`.
  int launch(const std::vector<std::pair<std::string, std::string>>& environment,
             const std::function<int(Machine&)>& body, std::string& err) {
    ChildProgram child(temp_folder.path());
    child.start(
        [&] {
          for (const char* name : {"KORVANTA_CLOCK", "KORVANTA_MACHINE", "KORVANTA_DUMP", "KORVANTA_WAV",
                                   "KORVANTA_MACHINE_FD", "WAYLAND_DISPLAY"}) {
            unsetenv(name);
          }
          setenv("KORVANTA_FRONTEND", "window", 1);
          setenv("KORVANTA_PREFIX", folder.c_str(), 1);
          for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
          char name[] = "prog";
          char* argv[] = {name, nullptr};
          return launch_program(1, argv, {"prog"}, body);
        },
        "");
    const ChildEnd ended = child.wait_for_end();
    err = ended.err;
    return ended.status;
  }

  TempFolder temp_folder{"korvanta-window-launch"};
  std::string folder = temp_folder.string();
};

TEST_F(WindowLaunchFixture, WithoutADisplayTheWindowFailsWithOnePlainLine) {
  std::string err;
  const int status = launch(
      {{"DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, [](Machine&) { return 9; }, err);
  EXPECT_EQ(status, kExitBadSetting);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("window"), std::string::npos) << err;
}

TEST_F(WindowLaunchFixture, TheSpeakerSoundsThroughTheCardWhileTheRecordingGoesOn) {
  VirtualDisplay display;
  std::string why;
  if (!display.start(why)) GTEST_SKIP() << "no X server: " << why;
  const std::string raw = folder + "/card.raw", wav = folder + "/speaker.wav";
  std::string err;
  // The beep, 144 ticks: the program waits for it as a program's end does.
  const int status = launch(
      {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw}, {"KORVANTA_WAV", wav}},
      [](Machine& machine) {
        ToneQueue tones(machine);
        tones.push(1492, 144);
        tones.wait_empty();
        return 0;
      },
      err);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  // Both hear the whole beep, less the samples a square wave passes zero at.
  const double beep_s = 144.0 * kPitTicksPerSoundTick / kPitHz;
  EXPECT_GT(static_cast<double>(sounding_samples(read_host_file(wav), kWavHeaderBytes)),
            beep_s * kWavSampleRateHz * 0.95);
  EXPECT_GT(static_cast<double>(sounding_samples(read_host_file(raw), 0)), beep_s * kSoundSampleRateHz * 0.95);
}

}  // namespace
}  // namespace korvanta
