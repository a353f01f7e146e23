/*
 * Checks how the runtime takes four interrupt vectors for itself and later puts back what was
 * there. The fixture notes the vectors of a fresh machine before any take-over, and the tests
 * compare with that record. A give-back follows a take-over, and its flag decides whether the
 * critical-error vector stays with the runtime.
 */
#include "platform/bios/runtime_vectors.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/bios/bios_layout.h"
#include "platform/bios/interrupts.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

constexpr uint8_t kTaken[] = {kVectorDivideError, kVectorKeyboardIrq, kVectorCoprocessor, kVectorCriticalError};

// Compares segment and offset separately, so 1234:0010 and 1235:0000 differ although both name
// address 12350h.
struct Pointer {
  uint16_t segment, offset;
  bool operator==(const Pointer&) const = default;
};
Pointer pointer(Machine::FarPointer p) { return {p.segment, p.offset}; }

class RuntimeVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    for (uint8_t vector : kTaken) found_[vector] = pointer(machine_->vector(vector));
  }
  Pointer at(uint8_t vector) const { return pointer(machine_->vector(vector)); }

  std::unique_ptr<Machine> machine_;
  // Indexed by vector number. Only the entries listed in kTaken are filled; the rest stay 0:0.
  Pointer found_[256]{};
};

TEST_F(RuntimeVectors, TakenAtTheStartAndGivenBackAtTheEnd) {
  take_over_runtime_vectors(*machine_);
  for (uint8_t vector : kTaken) {
    EXPECT_NE(at(vector), found_[vector]) << "vector " << int(vector);
    EXPECT_EQ(handler_kind(*machine_, vector), HandlerKind::platform_service) << "vector " << int(vector);
  }
  give_back_runtime_vectors(*machine_, false);
  for (uint8_t vector : kTaken) EXPECT_EQ(at(vector), found_[vector]) << "vector " << int(vector);
}

TEST_F(RuntimeVectors, ACommandKeepsOnlyTheCriticalErrorHandler) {
  take_over_runtime_vectors(*machine_);
  give_back_runtime_vectors(*machine_, true);
  EXPECT_EQ(at(kVectorDivideError), found_[kVectorDivideError]);
  EXPECT_EQ(at(kVectorKeyboardIrq), found_[kVectorKeyboardIrq]);
  EXPECT_EQ(at(kVectorCoprocessor), found_[kVectorCoprocessor]);
  EXPECT_EQ(at(kVectorCriticalError), pointer(kRuntimeCriticalError));

  // Taken over again after the command, then given back: the session's
  // own critical-error vector, not the runtime's, comes back.
  take_over_runtime_vectors(*machine_);
  give_back_runtime_vectors(*machine_, false);
  for (uint8_t vector : kTaken) EXPECT_EQ(at(vector), found_[vector]) << "vector " << int(vector);
}

TEST_F(RuntimeVectors, ATakeOverByTheNextImageKeepsTheFirstRecord) {
  take_over_runtime_vectors(*machine_);
  // The vectors already point at the runtime here. Recording them again would make the give-back
  // restore the runtime's own handlers.
  take_over_runtime_vectors(*machine_);  // the image a hand-over starts
  give_back_runtime_vectors(*machine_, false);
  for (uint8_t vector : kTaken) EXPECT_EQ(at(vector), found_[vector]) << "vector " << int(vector);
}

TEST_F(RuntimeVectors, AVectorTheProgramSetItselfStaysAsItIs) {
  take_over_runtime_vectors(*machine_);
  // The vector no longer holds what the take-over stored, so the give-back must leave this one
  // alone and still restore the others.
  machine_->set_vector(kVectorDivideError, {0x1234, 0x0010});
  give_back_runtime_vectors(*machine_, false);
  EXPECT_EQ(at(kVectorDivideError), (Pointer{0x1234, 0x0010}));
  EXPECT_EQ(at(kVectorKeyboardIrq), found_[kVectorKeyboardIrq]);
}

}  // namespace
}  // namespace korvanta
