// Each part the launcher hands to the machine takes it back when it goes,
// however the session ends: the machine never keeps a pointer to a part
// that is gone (a session that fails to open its terminal used to leave
// the machine holding a speaker chain that was freed).
#include "frontends/machine_parts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontends/headless/wav_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

class MachinePartsTest : public ::testing::Test {
 protected:
  std::unique_ptr<WavRecorder> open_recorder(const std::string& name) {
    std::string error;
    std::unique_ptr<WavRecorder> recorder = WavRecorder::open((folder_ / name).string(), true, error);
    EXPECT_TRUE(recorder) << error;
    return recorder;
  }

  TempFolder folder_{"machine-parts"};
  TestMachine machine_;
};

TEST_F(MachinePartsTest, TheSpeakerChainTakesItsSinkBackWhenItGoes) {
  {
    SpeakerChain speakers;
    speakers.set_recorder(*machine_, open_recorder("speaker.wav"));
    EXPECT_EQ(machine_->speaker_sink(), speakers.recorder());
    // The sound card plays into the recording; any sink of the chain will do here.
    speakers.set_sound_card(*machine_, open_recorder("card.wav"));
    EXPECT_NE(machine_->speaker_sink(), nullptr);
    EXPECT_NE(machine_->speaker_sink(), speakers.recorder());
  }
  EXPECT_EQ(machine_->speaker_sink(), nullptr);
}

TEST_F(MachinePartsTest, TheFrontendSetTakesTheFrontendBackWhenItGoes) {
  {
    FrontendSet frontends;
    frontends.open_headless("");
    frontends.show_on(*machine_);
    EXPECT_EQ(machine_->frontend(), &frontends.shown());
  }
  EXPECT_EQ(machine_->frontend(), nullptr);
}

TEST_F(MachinePartsTest, TheFrontendSetLeavesASpeakerThatIsNotItsOwn) {
  SpeakerChain speakers;
  speakers.set_recorder(*machine_, open_recorder("speaker.wav"));
  {
    FrontendSet frontends;
    frontends.open_headless("");
    frontends.show_on(*machine_);
  }
  EXPECT_EQ(machine_->speaker_sink(), speakers.recorder());
}

TEST_F(MachinePartsTest, TheExecHooksAreTakenBackWhenTheyGo) {
  int suspended = 0;
  {
    ExecHookSet hooks;
    hooks.install(*machine_, {[&suspended] { ++suspended; }, [] {}});
    ASSERT_TRUE(machine_->exec_hooks().suspend);
    machine_->exec_hooks().suspend();
    EXPECT_EQ(suspended, 1);
  }
  EXPECT_FALSE(machine_->exec_hooks().suspend);
  EXPECT_FALSE(machine_->exec_hooks().resume);
}

}  // namespace
}  // namespace korvanta
