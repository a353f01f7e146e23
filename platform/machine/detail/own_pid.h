// The running process's id without a system call each time: the DOS
// handle table checks it on every read, write and close of a file.
#pragma once

#include <cstdint>

namespace korvanta::detail {

// getpid(), asked once per process; a child made by fork asks again.
int32_t own_pid();

}  // namespace korvanta::detail
