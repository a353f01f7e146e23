// Interrupt 33h, the mouse driver of a machine that has one. The programs
// only look at its vector; a caller gets the driver's reset answer, and
// every other function leaves the registers as they were, as for a mouse
// that never moves or clicks.
#include "platform/detail/interrupt_services.h"

namespace korvanta::detail {
namespace {

constexpr uint16_t kMouseReset = 0x0000;
constexpr uint16_t kMouseSoftwareReset = 0x0021;
constexpr uint16_t kMouseInstalled = 0xFFFF;
constexpr uint16_t kMouseButtons = 2;

}  // namespace

void mouse_service(Machine&, Registers& registers) {
  if (registers.ax == kMouseReset || registers.ax == kMouseSoftwareReset) {
    registers.ax = kMouseInstalled;
    registers.bx = kMouseButtons;
  }
}

}  // namespace korvanta::detail
