/*
 * Puts module files on a test drive and asks hand_over to let them take the program's place. Each
 * file is spoilt in a chosen way, because a hand-over that succeeded would replace the test itself
 * and never return. The checks run first, then the parts given to it are called, then the threads
 * are suspended, then comes the exec; the tests record these steps as events and compare their
 * order. A refusal must leave handles, carried files and the hand-over block as they were. The
 * last tests cover the table that carries open files to the next program, which belongs to one
 * process id.
 */
#include "console/hand_over.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/program_control.h"
#include "console/program_module.h"
#include "console/text_console.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/startup_check.h"
#include "tests/support/expect_error.h"
#include "tests/support/screen_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// A module file this machine would start, but for `change`: a header and
// an image that begins like a host program and is none.
std::vector<uint8_t> module_bytes(void (*change)(ModuleHeader&) = nullptr) {
  // The four bytes are the ELF mark. They are followed by zeros, so the image looks like a program
  // but the host cannot start it, and no test is replaced by accident.
  std::vector<uint8_t> image = {0x7F, 'E', 'L', 'F'};
  image.resize(256, 0);
  ModuleHeader header{
      kModuleFormatVersion, 0, module_runtime_id(), 300000, 40000, static_cast<uint32_t>(image.size()), 0};
  // The change comes after the fields have been filled and before they are serialised, so a test
  // spoils one field and the rest stays valid. The parameter is a plain function pointer: the
  // lambdas passed to it cannot capture.
  if (change != nullptr) change(header);
  const auto head = serialise_module_header(header);
  std::vector<uint8_t> file(head.size() + image.size());
  std::copy(head.begin(), head.end(), file.begin());
  std::copy(image.begin(), image.end(), file.begin() + static_cast<std::ptrdiff_t>(head.size()));
  return file;
}

// A machine without a coprocessor whose drive C: is a fresh host folder,
// and what the hand-over did to the program around its exec.
class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineSettings settings;
    settings.coprocessor = false;
    machine_ = make_test_machine(settings);
    folder_ = temp_.string();
    map_drive_folder(machine_->state().dos, kDriveC, folder_);
    machine_->state().dos.current_drive = kDriveC;
    // The hooks sit around the exec. They write into the same list as the parts in refusal(),
    // which gives one order for both.
    machine_->set_exec_hooks({[this] { events_.push_back("suspend"); }, [this] { events_.push_back("resume"); }});
    // Filled with 1, 2, 3 and so on, so that clearing or overwriting the block can be seen.
    for (int i = 0; i < kHandOverBlockBytes; ++i) machine_->state().hand_over_block[i] = static_cast<uint8_t>(i + 1);
  }

  void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The console's view of the machine, with "87" as given.
  bool coprocessor_seen(std::optional<std::string> eighty_seven) {
    // The lookup answers for the name "87" alone, so the result rests on that value and on the
    // machine.
    TextConsole console(*machine_,
                        [eighty_seven](std::string_view name) { return name == "87" ? eighty_seven : std::nullopt; });
    return console.coprocessor_present();
  }

  // The number hand_over raised; 0 if it returned, which it never may.
  uint16_t refusal(std::string_view name, bool coprocessor = false) {
    // The two callbacks note that they were called. The second also hands over one made-up file,
    // so that there is something to carry.
    HandOverParts parts{coprocessor, [this] { events_.push_back("drain"); },
                        [this] {
                          events_.push_back("files");
                          return std::vector<CarriedFile>{{1, 5, 0, 7, 0, {}}};
                        }};
    return raised_error([&] { hand_over(*machine_, name, parts); });
  }

  // Counts the handles of the whole machine; a refused module file must not stay open.
  bool any_handle_open() const {
    for (const HandleEntry& handle : machine_->state().dos.handles) {
      if (handle.in_use) return true;
    }
    return false;
  }

  std::unique_ptr<Machine> machine_;
  TempFolder temp_{"korvanta-hand-over"};
  std::string folder_;
  std::vector<std::string> events_;
};

struct NameCase {
  const char* name;
  uint16_t error;
};

TEST_F(HandOverTest, TheFileIsOpenedAsOpenFileOpensIt) {
  // The file has the wrong version on purpose. Error 205 then proves that the name was resolved
  // and the header read, as opposed to 53 for a missing file.
  write_file("KORVANTA.OVL", module_bytes([](ModuleHeader& h) { h.format_version = 2; }));
  const NameCase kNames[] = {
      {"", 64},
      {"FEHLT.OVL", 53},
      {"NIRGENDS\\KORVANTA.OVL", 76},
      {"korvanta.ovl", 205},  // the module itself, refused for its version
      {"NUL", 206},           // a device reads nothing: no module
  };
  for (const NameCase& item : kNames) EXPECT_EQ(refusal(item.name), item.error) << item.name;
}

TEST_F(HandOverTest, AMissingDriveFolderIsNotReady) {
  // The drive is mapped, but its host folder does not exist.
  map_drive_folder(machine_->state().dos, 3, folder_ + "/fehlt");
  EXPECT_EQ(refusal("D:KORVANTA.OVL"), error::kDriveNotReady);
}

struct FileCase {
  const char* what;
  void (*change)(ModuleHeader&);
  std::optional<std::string> eighty_seven;
  uint16_t error;
};

// The cases also fix the order of the checks. With 87=Y a file that wants a coprocessor and 70000
// data bytes fails with 7 and not 204, so the coprocessor check was passed and the data segment
// was looked at next.
TEST_F(HandOverTest, RefusesBeforeAnythingOfTheProgramIsGivenUp) {
  const FileCase kFiles[] = {
      {"another version", [](ModuleHeader& h) { h.format_version = 3; }, std::nullopt, 205},
      {"needs the coprocessor the machine lacks", [](ModuleHeader& h) { h.flags = 1; }, std::nullopt, 204},
      {"needs one and 87=Y says there is one: the next check speaks",
       [](ModuleHeader& h) {
         h.flags = 1;
         h.data_bytes = 70000;
       },
       "Y", 7},
      {"another runtime", [](ModuleHeader& h) { h.runtime_id += 1; }, std::nullopt, 203},
      {"a data segment that cannot be placed", [](ModuleHeader& h) { h.data_bytes = 65537; }, std::nullopt, 7},
      {"more memory than is free", [](ModuleHeader& h) { h.memory_bytes = 640 * 1024; }, std::nullopt, 258},
      {"an image that is cut short", [](ModuleHeader& h) { h.image_bytes += 1; }, std::nullopt, 206},
      {"a packed image that is none", [](ModuleHeader& h) { h.encoding = 1; }, std::nullopt, 206},
  };
  // A copy is needed, since the comparison at the end must not look at the block through itself.
  std::vector<uint8_t> block_before(machine_->state().hand_over_block,
                                    machine_->state().hand_over_block + kHandOverBlockBytes);
  for (const FileCase& item : kFiles) {
    write_file("KORVANTA.OVL", module_bytes(item.change));
    EXPECT_EQ(refusal("KORVANTA.OVL", coprocessor_seen(item.eighty_seven)), item.error) << item.what;
    EXPECT_FALSE(any_handle_open()) << item.what;
  }
  // One look after the loop is enough, as the list would have kept an event from any of the cases.
  EXPECT_EQ(events_, std::vector<std::string>{});
  // 0 means that no process has files waiting for it.
  EXPECT_EQ(machine_->state().carried_files.for_pid, 0);
  EXPECT_TRUE(std::equal(block_before.begin(), block_before.end(), machine_->state().hand_over_block));
}

TEST_F(HandOverTest, TheMachinesCoprocessorCountsUnless87SaysOtherwise) {
  // The fixture's machine was made without a coprocessor; the default settings bring one. The
  // drive has to be mapped again, as the new machine knows nothing of the old one's drives.
  machine_.reset();
  machine_ = make_test_machine();
  map_drive_folder(machine_->state().dos, kDriveC, folder_);
  machine_->state().dos.current_drive = kDriveC;
  write_file("KORVANTA.OVL", module_bytes([](ModuleHeader& h) {
               h.flags = 1;
               h.data_bytes = 70000;
             }));
  // The file has two faults, and the error tells which check stopped it. Without 87 the machine's
  // coprocessor counts and the data segment is refused; "N" hides it, and the first check refuses.
  EXPECT_EQ(refusal("KORVANTA.OVL", coprocessor_seen(std::nullopt)), error::kOutOfMemory);
  EXPECT_EQ(refusal("KORVANTA.OVL", coprocessor_seen("N")), error::kModuleNeedsCoprocessor);
}

TEST_F(HandOverTest, MemoryIsWeighedAgainstWhatIsFree) {
  const uint32_t free_bytes = free_memory_bytes(*machine_);
  // Static because the lambda below must turn into a function pointer and so cannot capture a
  // local variable.
  static uint32_t needed = 0;
  // The exact amount that is free must still pass; one byte more must not.
  for (uint32_t bytes : {free_bytes, free_bytes + 1}) {
    needed = bytes;
    // Passing the memory check leads on to the data segment's.
    write_file("KORVANTA.OVL", module_bytes([](ModuleHeader& h) {
                 h.memory_bytes = needed;
                 // 65537 is one byte more than a 64 KB segment holds, so even a file that passes
                 // the memory check is refused before the exec.
                 h.data_bytes = 65537;
               }));
    EXPECT_EQ(refusal("KORVANTA.OVL"), bytes > free_bytes ? error::kModuleTooBig : error::kOutOfMemory) << bytes;
  }
}

TEST_F(HandOverTest, NotEnoughMemoryIsFatalThoughATrapIsArmed) {
  write_file("KORVANTA.OVL", module_bytes([](ModuleHeader& h) { h.memory_bytes = 640 * 1024; }));
  TextConsole console(*machine_, [](std::string_view) { return std::optional<std::string>(); });
  ProgramControl control(*machine_, console);
  bool trapped = false;
  // hand_over runs inside the program here, so its error takes the way of a program's error: past
  // the armed trap to the message on the screen.
  control.run(0, [&](int) {
    control.arm_error_trap([&] {
      trapped = true;
      // Ends the program if the trap is entered after all, leaving `trapped` as the evidence.
      control.end_program();
    });
    // Empty parts will do, because the memory check refuses before they are called.
    hand_over(*machine_, "KORVANTA.OVL", {});
  });
  EXPECT_FALSE(trapped);
  EXPECT_EQ(screen_text(*machine_, 2, 1, 10), "Error 258 ");
}

// A file that passes every check but that the host cannot start: the exec
// fails after the threads were stopped, so the program gets them back.
TEST_F(HandOverTest, AnExecTheHostRefusesGivesTheProgramBack) {
  write_file("KORVANTA.OVL", module_bytes());
  EXPECT_EQ(refusal("KORVANTA.OVL"), error::kNotAModule);
  // Draining and collecting the files come before the threads stop. "resume" appears because the
  // exec returned.
  const std::vector<std::string> expected = {"drain", "files", "suspend", "resume"};
  EXPECT_EQ(events_, expected);
  // The files had already been written into the table for the next program; after the failed exec
  // they are withdrawn.
  EXPECT_EQ(machine_->state().carried_files.for_pid, 0);
  EXPECT_FALSE(any_handle_open());
}

// What a child start execs: the same program, refused by the same checks,
// and nothing of the running program touched.
TEST_F(HandOverTest, AModulesProgramIsReadyForAnExecByDescriptor) {
  write_file("KORVANTA.OVL", module_bytes([](ModuleHeader& h) { h.runtime_id += 1; }));
  expect_error(
      error::kModuleHeaderMismatch, [&] { ModuleProgram refused(*machine_, "KORVANTA.OVL", false); },
      "a module of another runtime");
  EXPECT_FALSE(any_handle_open());

  const std::vector<uint8_t> file = module_bytes();
  write_file("KORVANTA.OVL", file);
  const ModuleProgram program(*machine_, "KORVANTA.OVL", false);
  // The buffer has room for the header too. If the memory file still held the header, more bytes
  // than the image would be read and the size check below would fail.
  std::vector<uint8_t> held(file.size());
  // pread reads from offset 0 without moving the descriptor's position, which an exec would share.
  const ssize_t got = pread(program.descriptor(), held.data(), held.size(), 0);
  ASSERT_GE(got, 0);
  held.resize(static_cast<size_t>(got));
  EXPECT_TRUE(std::equal(held.begin(), held.end(), file.begin() + kModuleHeaderBytes, file.end()))
      << "the memory file holds " << held.size() << " bytes, not the image";
  EXPECT_EQ(held.size(), file.size() - kModuleHeaderBytes);
  // Close-on-exec keeps the descriptor from staying open in the program that is started.
  EXPECT_NE(fcntl(program.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
  // The module file is closed again while `program` is still alive: the image has been copied out
  // of it.
  EXPECT_FALSE(any_handle_open());
  EXPECT_EQ(events_, std::vector<std::string>{});
}

TEST(CarriedFiles, GoOnlyToTheProcessTheyWereWrittenFor) {
  auto table = std::make_unique<CarriedFiles>();
  const CarriedFile file{1, 5, 1, 7, 3, {'a', 'b', 'c'}};
  ASSERT_TRUE(carry_files(*table, std::span(&file, 1)));
  // Taking empties the table, so a second call finds nothing.
  const std::vector<CarriedFile> taken = take_carried_files(*table);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].handle, 5);
  EXPECT_EQ(taken[0].position, 7u);
  EXPECT_EQ(taken[0].read_ahead[2], 'c');
  EXPECT_TRUE(take_carried_files(*table).empty()) << "taken twice";

  ASSERT_TRUE(carry_files(*table, std::span(&file, 1)));
  // A different process id makes the table someone else's. take_carried_files then returns nothing
  // and leaves the entries in place.
  table->for_pid += 1;  // written for another process, a child say
  EXPECT_TRUE(take_carried_files(*table).empty());
  EXPECT_EQ(table->files[0].number, 1) << "left for its own process";

  // One file more than the table has room for is refused.
  const std::vector<CarriedFile> too_many(kCarriedFileCount + 1, file);
  EXPECT_FALSE(carry_files(*table, too_many));
}

// The process id is asked once and kept: a child made by fork after the
// files were carried is another process and finds none of them, as the
// interpreter that a started program runs in does.
TEST(CarriedFiles, AreNotTakenByAChildMadeAfterThem) {
  // The mapping is shared so that parent and child work on the same table. With ordinary memory
  // the child would empty a copy of its own, and the last check could not notice.
  void* shared = mmap(nullptr, sizeof(CarriedFiles), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* table = new (shared) CarriedFiles{};
  const CarriedFile file{1, 5, 1, 7, 3, {'a', 'b', 'c'}};
  ASSERT_TRUE(carry_files(*table, std::span(&file, 1)));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit ends the child at once, without running the parent's exit handlers or the rest of the
  // tests a second time. 0 means that it found no files, 10 that it took some.
  if (child == 0) _exit(take_carried_files(*table).empty() ? 0 : 10);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child took the files carried for its parent";
  // Asked after the child has ended: the files must still be there for the process that carried
  // them.
  EXPECT_EQ(take_carried_files(*table).size(), 1u) << "the child's look lost them";
  munmap(shared, sizeof(CarriedFiles));
}

}  // namespace
}  // namespace korvanta
