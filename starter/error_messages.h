// The German message the starter's error screen shows for an error number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvanta {

// The message for `number`, code page 437, beginning and ending with a
// blank. The two file messages name `current_file`; a number the starter
// has no message for gives " Nicht weiter spezifizierter Fehler ! ".
std::string starter_error_message(uint16_t number, std::string_view current_file);

}  // namespace korvanta
