// A fresh machine on the virtual clock for in-process tests: time moves only
// while the code under test waits, so every run gives the same ticks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/machine.h"

namespace korvanta {

// Null (and the test failed with the host's reason) when no machine can be made.
inline std::unique_ptr<Machine> make_virtual_machine(MachineSettings settings = {}) {
  settings.clock = ClockMode::virtual_time;
  std::string error;
  std::unique_ptr<Machine> machine = Machine::create(settings, error);
  EXPECT_TRUE(machine) << error;
  return machine;
}

}  // namespace korvanta
