// The installer's key waits. All of them read the keyboard through one key
// filter: a type-ahead flush when the wait begins, then keys read without
// waiting, a key dropped when Ctrl or Alt is held after it was taken, and
// two-character keys (function and cursor keys) dropped. A key the wait
// does not name is dropped too, without a new flush.
#pragma once

#include <string_view>

#include "installer/installer.h"

namespace korvanta {

inline constexpr char kKeyEnter = '\r';
inline constexpr char kKeyEscape = '\x1B';

// Runs the key filter until it accepts one of `accepted` (any key when
// empty) and returns it.
char wait_for_key(Installer& installer, std::string_view accepted);

// Returns on ENTER; ESC ends the installation.
void enter_esc_wait(Installer& installer);
// Returns on J or j; N or n ends the installation.
void yes_no_wait(Installer& installer);
// Returns on any key the filter lets through.
void any_key_wait(Installer& installer);

}  // namespace korvanta
