/*
 * Checks the DOS environment block in machine memory: its default COMSPEC, the override that
 * removes it, and setting, replacing and deleting variables. Values are written and read back
 * through the same functions, and one test also looks at the raw bytes of the emptied block.
 */
#include "platform/dos/dos_environment.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

std::unique_ptr<Machine> machine_with_overrides(std::string_view overrides = "") {
  MachineSettings settings;
  // An empty result means the overrides were accepted. EXPECT is used because ASSERT cannot stand
  // in a function that returns a value.
  EXPECT_EQ(apply_machine_overrides(overrides, settings), "");
  auto machine = make_test_machine(settings);
  return machine;
}

TEST(DosEnvironment, ComspecNamesThePlatformsInterpreterUnlessSetToNone) {
  auto machine = machine_with_overrides();
  EXPECT_EQ(dos_environment_value(*machine, "COMSPEC"), "Z:\\COMMAND.COM");
  EXPECT_EQ(dos_environment_value(*machine, "comspec"), std::nullopt) << "names compare exactly";
  EXPECT_EQ(dos_environment_value(*machine_with_overrides("comspec=none"), "COMSPEC"), std::nullopt);
  // Overrides apply from left to right, so the later default undoes the none.
  EXPECT_EQ(dos_environment_value(*machine_with_overrides("comspec=none,comspec=default"), "COMSPEC"),
            "Z:\\COMMAND.COM");

  MachineSettings settings;
  EXPECT_NE(apply_machine_overrides("comspec=C:\\CMD.COM", settings), "");
}

TEST(DosEnvironment, VariablesAreSetReplacedAndRemoved) {
  auto machine = machine_with_overrides();
  ASSERT_TRUE(set_dos_environment_value(*machine, "PATH", "Z:\\"));
  // Replaces the default value; the leading blanks must come back untrimmed.
  ASSERT_TRUE(set_dos_environment_value(*machine, "COMSPEC", "  C:\\DOS\\COMMAND.COM"));
  EXPECT_EQ(dos_environment_value(*machine, "COMSPEC"), "  C:\\DOS\\COMMAND.COM");
  EXPECT_EQ(dos_environment_value(*machine, "COMSPE"), std::nullopt);
  ASSERT_TRUE(set_dos_environment_value(*machine, "COMSPEC", std::nullopt));
  EXPECT_EQ(dos_environment_strings(*machine), std::vector<std::string>{"PATH=Z:\\"});
  ASSERT_TRUE(set_dos_environment_value(*machine, "PATH", std::nullopt));
  EXPECT_TRUE(dos_environment_strings(*machine).empty());
  // The block an empty environment leaves: two zero bytes.
  EXPECT_EQ(machine->read16(Machine::linear(kDosEnvironmentSegment, 0)), 0);
}

TEST(DosEnvironment, ABlockThatWouldOverflowIsRefused) {
  auto machine = machine_with_overrides();
  // The value alone is as long as the whole block, leaving no room for the name, the equals sign
  // and the closing zeros.
  EXPECT_FALSE(set_dos_environment_value(*machine, "BIG", std::string(kDosEnvironmentBytes, 'x')));
  // Stored as "A=B=c", this would read back as variable A with the value "B=c", so a name may not
  // hold an equals sign.
  EXPECT_FALSE(set_dos_environment_value(*machine, "A=B", "c"));
  EXPECT_FALSE(set_dos_environment_value(*machine, "", "c"));
  // The refused calls must leave the block as it was, with just the default entry.
  EXPECT_EQ(dos_environment_strings(*machine), std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM"});
}

}  // namespace
}  // namespace korvanta
