// Interrupt 33h, the mouse driver of a machine that has one. The programs
// only look at its vector; a caller gets the driver's reset answer, and
// every other function leaves the registers as they were, as for a mouse
// that never moves or clicks.
#include "platform/bios/detail/interrupt_services.h"
#include "platform/function_numbers.h"

namespace korvanta::detail {
namespace {

constexpr uint16_t kMouseInstalled = 0xFFFF;
constexpr uint16_t kMouseButtons = 2;

}  // namespace

void mouse_service(Machine&, Registers& registers) {
  if (registers.ax == mouse_function::kReset || registers.ax == mouse_function::kSoftwareReset) {
    registers.ax = kMouseInstalled;
    registers.bx = kMouseButtons;
  }
}

}  // namespace korvanta::detail
