#include "platform/machine/process_context.h"

#include <stdexcept>

#include "platform/dos/dos_files.h"

namespace korvanta {

ProcessContext::ProcessContext(Machine& machine)
    : key_polls(machine), machine_(machine), replaced_(machine.process_context()) {
  machine_.set_process_context(this);
}

ProcessContext::~ProcessContext() {
  dos_abandon_all_replacements(machine_.state().dos, replacements);
  if (machine_.process_context() == this) {
    machine_.set_process_context(replaced_);
    return;
  }
  // Ended before a context made after it: the later one now replaces what
  // this one replaced, so no pointer to this one stays behind.
  for (ProcessContext* later = machine_.process_context(); later != nullptr; later = later->replaced_) {
    if (later->replaced_ == this) {
      later->replaced_ = replaced_;
      return;
    }
  }
}

ProcessContext& process_context_of(Machine& machine) {
  ProcessContext* context = machine.process_context();
  if (context == nullptr) {
    throw std::logic_error("the BIOS and DOS services were called without a process context");
  }
  return *context;
}

}  // namespace korvanta
