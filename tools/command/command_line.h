// The command interpreter's reading of one command line: the command word,
// its arguments and switches, the redirections, and the batch file's
// parameter substitution. Pure text work; nothing here touches a drive.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"

namespace korvanta {

enum class CommandKind : uint8_t {
  empty,  // nothing but blanks (or a lone '@')
  rem,    // REM and batch labels (":NAME"): nothing happens
  echo,
  copy,
  change_directory,  // CD, CHDIR
  change_drive,      // "C:"
  dir,
  type,
  del,               // DEL, ERASE
  make_directory,    // MD, MKDIR
  remove_directory,  // RD, RMDIR
  rename,            // REN, RENAME
  cls,
  ver,
  exit,
  program,  // anything else: a .COM, .EXE or .BAT to find
};

enum class EchoAction : uint8_t { show_state, turn_on, turn_off, write_text };

struct Redirections {
  std::string output;   // after ">" or ">>"; empty: the screen
  bool append = false;  // ">>"
  std::string input;    // after "<"; empty: the keyboard
};

struct CommandLine {
  CommandKind kind = CommandKind::empty;
  bool silent = false;  // began with '@': a batch file does not echo it
  std::string word;     // the command word as typed ("COPY", "C:", "..\\X.BAT")
  // What followed the word, redirections taken out, as a program receives
  // it in its command tail (leading blank kept).
  std::string tail;
  std::vector<std::string> arguments;  // the tail split at DOS's delimiters
  std::vector<std::string> switches;   // "/W", "/B": the '/' and what follows
  Redirections redirections;
  EchoAction echo_action = EchoAction::show_state;
  std::string echo_text;  // for EchoAction::write_text
  char drive_letter = 0;  // for CommandKind::change_drive, upper case
  // Not empty: the line cannot run, and this code page 437 line says why.
  std::string error;
};

// Reads one command line (without its carriage return).
CommandLine parse_command_line(std::string_view line);

// The batch file's parameters from its command tail: split at blanks, tabs,
// ',', ';' and '=' as DOS splits them.
std::vector<std::string> split_parameters(std::string_view tail);

// Looks up an environment variable for %NAME%; returns empty when unset.
using VariableLookup = std::function<std::string(std::string_view name)>;

// Replaces %0-%9 by the batch parameters (parameters[0] is the batch file's
// own name; a missing one becomes nothing), "%%" by '%' and %NAME% by the
// environment variable NAME. A '%' that starts none of these stays.
std::string substitute_parameters(std::string_view line, std::span<const std::string> parameters,
                                  const VariableLookup& environment);

// True when a file name carries DOS's wildcards '*' or '?'.
bool has_wildcard(std::string_view name);

// True when a path ends where a folder's name would go: "C:\", "C:", "A\".
bool ends_in_folder_mark(std::string_view path);

// The part of a path up to its last name: "C:\KORVANTA\" of
// "C:\KORVANTA\*.DAT", "C:" of "C:*.*", "" of "*.*".
std::string_view folder_prefix(std::string_view path);

}  // namespace korvanta
