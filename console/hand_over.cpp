#include "console/hand_over.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "console/files.h"
#include "console/program_module.h"
#include "platform/bios/tone_queue.h"
#include "platform/cp437.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "platform/machine/host_report.h"
#include "platform/machine/kit_programs.h"
#include "platform/machine/startup_check.h"

namespace korvanta {
namespace {

constexpr uint32_t kReadChunkBytes = 0x8000;

// The module file, open for reading by DOS handle while the hand-over looks
// at it; closed on every way out.
class ModuleFile {
 public:
  ModuleFile(Machine& machine, std::string_view name) : dos_(machine.state().dos) {
    if (name.empty()) raise_error(error::kBadFileName);
    clear_critical_error(dos_);
    check(dos_open(dos_, dos_file_name(name), DosAccess::read, handle_));
    open_ = true;
    check(dos_file_length(dos_, handle_, length_bytes_));
  }
  ~ModuleFile() {
    if (open_) dos_close(dos_, handle_);
  }
  ModuleFile(const ModuleFile&) = delete;
  ModuleFile& operator=(const ModuleFile&) = delete;

  uint32_t length_bytes() const { return length_bytes_; }

  // Up to `count` bytes from `offset`; fewer only at the end of the file.
  std::vector<uint8_t> read(uint32_t offset, uint32_t count) {
    uint32_t position = 0;
    check(dos_seek(dos_, handle_, offset, SeekOrigin::start, position));
    std::vector<uint8_t> bytes(count);
    uint32_t done = 0;
    // Reads in chunks of at most 32768 bytes: 70000 bytes take 32768, 32768 and 4464 when each
    // read is filled.
    while (done < count) {
      uint32_t got = 0;
      const uint32_t wanted = std::min(kReadChunkBytes, count - done);
      check(dos_read(dos_, handle_, std::span(bytes).subspan(done, wanted), got));
      // Nothing read means the end of the file; without this exit, a count reaching past it would
      // loop for ever.
      if (got == 0) break;
      done += got;
    }
    bytes.resize(done);
    return bytes;
  }

 private:
  // A device error is raised by its critical code, before the DOS code.
  void check(uint16_t code) {
    if (std::optional<uint8_t> critical = remembered_critical_error(dos_)) {
      raise_error(error_from_critical_code(*critical));
    }
    if (code != dos_code::kOk) raise_error(error_from_dos_code(code));
  }

  DosState& dos_;
  uint16_t handle_ = 0;
  bool open_ = false;
  uint32_t length_bytes_ = 0;
};

// Raises `refusal` after one line for the person at the host that names
// the module's file and what is wrong with it: the program's error screen
// can only say that something went wrong ("Nicht weiter spezifizierter
// Fehler !" for 203-206), not which file or why.
[[noreturn]] void refuse(Machine& machine, std::string_view name, uint16_t refusal, const std::string& reason) {
  DosPathParts parts;
  const bool parsed = parse_dos_path(machine.state().dos, dos_file_name(name), parts) == dos_code::kOk;
  report_to_host("cannot hand over to " + cp437_to_utf8(parsed ? dos_path_text(parts) : std::string(name)) + ": " +
                 reason);
  raise_error(refusal);
}

// The module's host program, read and checked; raises every refusal.
std::vector<uint8_t> accepted_program(Machine& machine, std::string_view name, bool coprocessor_present) {
  ModuleFile file(machine, name);
  const std::vector<uint8_t> header_bytes = file.read(0, kModuleHeaderBytes);
  const ModuleHost host{coprocessor_present, free_memory_bytes(machine), module_runtime_id()};
  if (uint16_t refusal = module_refusal(header_bytes, file.length_bytes(), host)) {
    refuse(machine, name, refusal, module_refusal_reason(refusal, header_bytes, file.length_bytes(), host));
  }

  const ModuleHeader header = read_module_header(std::span(header_bytes).first<kModuleHeaderBytes>());
  const std::vector<uint8_t> stored = file.read(kModuleHeaderBytes, header.image_bytes);
  if (stored.size() != header.image_bytes) {
    refuse(machine, name, error::kNotAModule,
           "its program image ends before the " + std::to_string(header.image_bytes) + " bytes its header gives");
  }
  std::optional<std::vector<uint8_t>> program = module_host_program(header, stored, machine.image_unpacker());
  if (!program) refuse(machine, name, error::kNotAModule, "its program image is damaged");
  return std::move(*program);
}

// This process's own argument vector, so the module's command line is the
// program's; the command tail when the host does not show it.
std::vector<std::string> own_arguments(const Machine& machine, std::string_view module_name) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  // Each argument ends in a zero byte, so "a", 0, "bc", 0 gives "a" and "bc". Empty arguments are
  // kept, and a last one without its zero still counts.
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  if (!arguments.empty()) return arguments;
  arguments.emplace_back(module_name);
  const char* tail = machine.state().program.command_tail;
  // strnlen stops at the array's size, so a tail that fills it without a closing zero is not read
  // beyond its end.
  if (tail[0] != '\0') arguments.emplace_back(tail, strnlen(tail, sizeof machine.state().program.command_tail));
  return arguments;
}

// Takes the errno of the failed exec: too little memory or too long an argument list gives 7, an
// unusable program format 206, and the rest 51.
uint16_t error_from_exec_failure(int host_error) {
  if (host_error == ENOMEM || host_error == E2BIG) return error::kOutOfMemory;
  if (host_error == ENOEXEC) return error::kNotAModule;
  return error::kInternal;
}

}  // namespace

ModuleProgram::ModuleProgram(Machine& machine, std::string_view module_name, bool coprocessor_present) {
  const std::vector<uint8_t> program = accepted_program(machine, module_name, coprocessor_present);
  // Close-on-exec keeps the new program from inheriting this descriptor.
  descriptor_ = memfd_create("korvanta-module", MFD_CLOEXEC);
  for (size_t done = 0; descriptor_ >= 0 && done < program.size();) {
    const ssize_t put = write(descriptor_, program.data() + done, program.size() - done);
    // An interrupted write is simply repeated; one that wrote only part moves done on by that
    // part.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      close(descriptor_);
      // Ends the loop and leads to the same error as a memfd_create that failed.
      descriptor_ = -1;
    } else {
      done += static_cast<size_t>(put);
    }
  }
  if (descriptor_ < 0) raise_error(error::kOutOfMemory);
}

// Runs only after a constructor that finished, so the descriptor is open here.
ModuleProgram::~ModuleProgram() { close(descriptor_); }

void hand_over(Machine& machine, std::string_view module_name, const HandOverParts& parts) {
  const ModuleProgram program(machine, module_name, parts.coprocessor_present);
  std::vector<std::string> arguments = own_arguments(machine, module_name);
  std::vector<std::string> environment = machine_environment(machine);
  std::vector<char*> argv = exec_pointers(arguments);
  std::vector<char*> envp = exec_pointers(environment);

  if (parts.drain_tones) {
    parts.drain_tones();
  } else {
    ToneQueue(machine).wait_empty();
  }
  CarriedFiles& carried = machine.state().carried_files;
  if (parts.open_files && !carry_files(carried, parts.open_files())) raise_error(error::kTooManyFiles);
  std::fflush(nullptr);
  // No thread of this process may be inside the shared machine's locks when
  // the exec ends it.
  const ExecHooks& hooks = machine.exec_hooks();
  if (hooks.suspend) hooks.suspend();

  // A module is a program of the kit: it alone gets the machine's descriptor.
  pass_to_exec(machine.descriptor());
  fexecve(program.descriptor(), argv.data(), envp.data());

  const int host_error = errno;
  keep_from_exec(machine.descriptor());
  if (hooks.resume) hooks.resume();
  drop_carried_files(carried);
  refuse(machine, module_name, error_from_exec_failure(host_error),
         std::string("the host could not start its program (") + std::strerror(host_error) + ")");
}

void hand_over(Console& console, std::string_view module_name) {
  // The callbacks hold the console by reference, which suffices because they are used only during
  // this call.
  hand_over(console.machine(), module_name,
            {console.text.coprocessor_present(), [&console] { console.sound.wait_drained(); },
             [&console] { return console.files.carried_files(); }});
}

}  // namespace korvanta
