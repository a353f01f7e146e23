#include "frontends/attached_frontend.h"

#include <signal.h>

#include <cerrno>

#include "frontends/key_wait_hint.h"
#include "platform/machine/machine.h"

namespace korvanta {

bool AttachedFrontend::on_empty_poll(Machine& machine) {
  // The leading process's frontend shows the hint of a picture's key wait.
  KeyWaitWatch().polled(machine);
  const SessionState& session = machine.state().session;
  if (session.input_ended.load() != 0) return false;
  // The leading process reads the keys; once it is gone none can come.
  return kill(session.owner_pid, 0) == 0 || errno == EPERM;
}

}  // namespace korvanta
