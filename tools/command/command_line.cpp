/*
 * Turns a typed or batch line into a CommandLine, and fills in the % parameters of batch lines.
 * parse_command_line works in a fixed order: the leading @, labels and remarks, redirections, the
 * command word, then the arguments and their checks. Each stage works on what the one before left
 * over, and a fault is stored as text in the command's error field. split_parameters and
 * substitute_parameters stand apart: the list made by the first has the form the second takes.
 * Nothing here runs a command or opens a file.
 */
#include "tools/command/command_line.h"

#include <algorithm>
#include <array>

#include "tools/command/messages.h"

namespace korvanta {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// DOS's separators between the words of a command line.
bool is_delimiter(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

// Characters that end the command word: "DIR/W" and "COPY,A" as DOS reads them.
bool ends_word(char c) { return is_delimiter(c) || c == '/' || c == '+'; }

// Characters that end a redirection's file name.
bool ends_redirect_name(char c) { return is_blank(c) || c == '<' || c == '>' || c == '|'; }

// ASCII letters only, whatever the locale; a code page umlaut is not a letter here.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct InternalName {
  std::string_view name;
  CommandKind kind;
};

// Names are in upper case, as the lookup compares exactly. The array's size must match its
// entries: a spare one would have an empty name and match an empty word.
constexpr std::array<InternalName, 10> kInternalNames = {{
    {"REM", CommandKind::rem},
    {"ECHO", CommandKind::echo},
    {"COPY", CommandKind::copy},
    {"CD", CommandKind::change_directory},
    {"CHDIR", CommandKind::change_directory},
    {"DIR", CommandKind::dir},
    {"TYPE", CommandKind::type},
    {"CLS", CommandKind::cls},
    {"VER", CommandKind::ver},
    {"EXIT", CommandKind::exit},
}};

// The pointer leads into the constant table and stays valid; nullptr means the word is not an
// internal command.
const InternalName* find_internal(std::string_view upper_word) {
  for (const auto& internal : kInternalNames) {
    if (internal.name == upper_word) return &internal;
  }
  return nullptr;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes every "<name", ">name" and ">>name" out of `line` (blanks allowed
// after the sign); the last of each kind counts, as on DOS.
std::string take_redirections(std::string_view line, Redirections& redirections,
                              std::string& error) {
  // Collects what lies outside the redirections, before and after them: "TYPE >OUT A.TXT" leaves
  // "TYPE  A.TXT" with both blanks.
  std::string rest;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // A pipe ends the scan at once. The rest returned is then incomplete, and the caller drops it
    // when it sees the error.
    if (c == '|') {
      error = message::kNoPipes;
      return rest;
    }
    if (c != '<' && c != '>') {
      rest += c;
      ++i;
      continue;
    }
    bool append = false;
    ++i;
    if (c == '>' && i < line.size() && line[i] == '>') {
      append = true;
      ++i;
    }
    while (i < line.size() && is_blank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !ends_redirect_name(line[i])) ++i;
    // No name follows the sign, as in "DIR >" or "DIR >>>X", where the third sign ends the name
    // before it begins.
    if (i == start) {
      error = message::kSyntaxError;
      return rest;
    }
    std::string name(line.substr(start, i - start));
    if (c == '<') {
      redirections.input = std::move(name);
    } else {
      redirections.output = std::move(name);
      // Set along with the name, so the last output sign decides both: ">>A >B" writes to B
      // without appending.
      redirections.append = append;
    }
  }
  return rest;
}

// Splits the tail into arguments and switches; a '/' starts a switch
// even inside a word ("A.TXT/B" is "A.TXT" and "/B").
void split_arguments(std::string_view tail, CommandLine& command) {
  size_t i = 0;
  while (i < tail.size()) {
    if (is_delimiter(tail[i])) {
      ++i;
      continue;
    }
    const bool is_switch = tail[i] == '/';
    const size_t start = i;
    // The first character is taken unseen, so the slash that opens a switch does not end it as
    // well: "/W/P" gives "/W" and "/P".
    ++i;
    while (i < tail.size() && !is_delimiter(tail[i]) && tail[i] != '/') ++i;
    std::string token(tail.substr(start, i - start));
    if (is_switch) {
      // Switches go to upper case to be compared with fixed texts; arguments keep the case they
      // were typed in.
      command.switches.push_back(to_upper_ascii(token));
    } else {
      command.arguments.push_back(std::move(token));
    }
  }
}

// Works on the raw tail, since blanks and separators are part of the text. "ECHO ON" has the tail
// " ON" and switches the state; "ECHO.ON" has ".ON", which is not the word ON, and writes "ON".
void classify_echo(CommandLine& command) {
  const std::string_view tail = command.tail;
  const std::string_view word = trim_blanks(tail);
  if (word.empty() && (tail.empty() || is_blank(tail.front()))) {
    command.echo_action = EchoAction::show_state;
    return;
  }
  const std::string upper = to_upper_ascii(word);
  if (upper == "ON" && !tail.empty() && is_blank(tail.front())) {
    command.echo_action = EchoAction::turn_on;
  } else if (upper == "OFF" && !tail.empty() && is_blank(tail.front())) {
    command.echo_action = EchoAction::turn_off;
  } else {
    // The one character after ECHO separates; "ECHO." writes an empty line.
    command.echo_action = EchoAction::write_text;
    // The tail is not empty here, as that case returned above, so substr(1) is within range.
    // Further blanks are kept: two after ECHO write one.
    command.echo_text = std::string(tail.substr(1));
  }
}

// Expects the switch with its slash and in upper case, as split_arguments stores it.
bool allowed_switch(CommandKind kind, std::string_view upper_switch) {
  switch (kind) {
    case CommandKind::copy:
      return upper_switch == "/B" || upper_switch == "/V" || upper_switch == "/Y" ||
             upper_switch == "/-Y";
    case CommandKind::dir:
      return upper_switch == "/W" || upper_switch == "/P";
    default:
      return false;
  }
}

// Checks what each internal command needs of its arguments.
void check_arguments(CommandLine& command) {
  size_t most = 0;
  switch (command.kind) {
    case CommandKind::copy: most = 2; break;
    case CommandKind::type: most = 1; break;
    case CommandKind::change_directory: most = 1; break;
    case CommandKind::dir: most = 1; break;
    // Other commands and programs pass unchecked, with any switches and arguments.
    default: return;
  }
  // The first fault found is the one reported: a wrong switch before a missing argument, and that
  // before one too many. TYPE and CD accept no switch.
  for (const auto& option : command.switches) {
    if (!allowed_switch(command.kind, option)) {
      command.error = std::string(message::kInvalidSwitch) + option;
      return;
    }
  }
  const bool needs_one = command.kind == CommandKind::copy || command.kind == CommandKind::type;
  if (needs_one && command.arguments.empty()) {
    command.error = message::kParameterMissing;
    return;
  }
  if (command.arguments.size() > most) {
    // Indexes count from zero, so arguments[most] is the first one too many: "COPY A B C" names C.
    command.error = std::string(message::kTooManyParameters) + command.arguments[most];
    return;
  }
  if (command.kind == CommandKind::copy) {
    for (const auto& argument : command.arguments) {
      // A plus sign does not split arguments, so "COPY A+B" arrives here as the single argument
      // "A+B".
      if (argument.find('+') != std::string::npos) {
        command.error = message::kNoConcatenation;
        return;
      }
    }
  }
}

}  // namespace

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// Reads one line and returns what it asks for. If the error field is set, the rest may be filled
// in only in part. A blank line comes back without a command word and without an error.
CommandLine parse_command_line(std::string_view line) {
  CommandLine command;
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  if (!line.empty() && line.front() == '@') {
    command.silent = true;
    line.remove_prefix(1);
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  }
  // A label and a remark are read no further: their '>' and '|' are text.
  if (!line.empty() && line.front() == ':') {
    command.kind = CommandKind::rem;
    command.word = ":";
    command.tail = std::string(line.substr(1));
    return command;
  }
  {
    size_t end = 0;
    while (end < line.size() && !ends_word(line[end])) ++end;
    // Only the comparison uses upper case; the word is stored as typed.
    if (to_upper_ascii(line.substr(0, end)) == "REM") {
      command.kind = CommandKind::rem;
      command.word = std::string(line.substr(0, end));
      command.tail = std::string(line.substr(end));
      return command;
    }
  }

  // Redirections come out before the command word is looked for, so ">OUT DIR" still names DIR.
  const std::string rest = take_redirections(line, command.redirections, command.error);
  if (!command.error.empty()) return command;
  std::string_view text = rest;
  while (!text.empty() && is_delimiter(text.front())) text.remove_prefix(1);
  // A line with nothing but redirections or separators has no command word, but the redirections
  // found are kept.
  if (trim_blanks(text).empty()) return command;

  size_t end = 0;
  while (end < text.size() && !ends_word(text[end])) ++end;
  // "CD.." and "CD\" name CD with an argument glued on, as DOS reads them.
  size_t letters = 0;
  while (letters < end && is_letter(text[letters])) ++letters;
  // In "CD.." the word first runs to 4 with 2 letters; CD is internal, so it ends at 2 and ".."
  // becomes the tail. "FORMAT.COM" stays whole, because FORMAT is not in the table. "ECHO.X" is
  // divided here as well.
  if (letters < end && (text[letters] == '.' || text[letters] == '\\') &&
      find_internal(to_upper_ascii(text.substr(0, letters))) != nullptr) {
    end = letters;
  }
  command.word = std::string(text.substr(0, end));
  command.tail = std::string(text.substr(end));
  const std::string upper = to_upper_ascii(command.word);

  // Exactly a letter and a colon changes the drive; "A:X" has three characters and is taken for a
  // program.
  if (upper.size() == 2 && is_letter(upper[0]) && upper[1] == ':') {
    command.kind = CommandKind::change_drive;
    command.drive_letter = upper[0];
    return command;
  }
  const InternalName* internal = find_internal(upper);
  command.kind = internal != nullptr ? internal->kind : CommandKind::program;
  if (command.kind == CommandKind::echo) {
    // ECHO returns before the tail is split: its slashes and commas are text to write, not
    // switches or separators.
    classify_echo(command);
    return command;
  }
  split_arguments(command.tail, command);
  check_arguments(command);
  return command;
}

// Unlike split_arguments it does not divide at a slash: "A/B,C" gives "A/B" and "C". Separators in
// a row count as one, so no parameter is empty.
std::vector<std::string> split_parameters(std::string_view tail) {
  std::vector<std::string> parameters;
  size_t i = 0;
  while (i < tail.size()) {
    if (is_delimiter(tail[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < tail.size() && !is_delimiter(tail[i])) ++i;
    parameters.emplace_back(tail.substr(start, i - start));
  }
  return parameters;
}

// Goes through the line once, and text put in is not looked at again, so a % inside a parameter
// stays as it is.
std::string substitute_parameters(std::string_view line, std::span<const std::string> parameters,
                                  const VariableLookup& environment) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    // A % as the last character has nothing to name and is copied.
    if (line[i] != '%' || i + 1 >= line.size()) {
      out += line[i++];
      continue;
    }
    const char next = line[i + 1];
    if (next == '%') {
      out += '%';
      i += 2;
    } else if (next >= '0' && next <= '9') {
      const auto index = static_cast<size_t>(next - '0');
      // A parameter that was not given leaves nothing in its place. Only one digit is read, so
      // "%10" is the parameter with index 1 followed by "0".
      if (index < parameters.size()) out += parameters[index];
      i += 2;
    } else {
      const size_t close = line.find('%', i + 1);
      const std::string_view name =
          close == std::string_view::npos ? std::string_view{} : line.substr(i + 1, close - i - 1);
      // A name must be closed by a second %, not empty and free of blanks. In "50% of %1" the text
      // between the signs is " of ", so the first % is copied and %1 is still replaced afterwards.
      const bool plain_name =
          !name.empty() && std::none_of(name.begin(), name.end(), [](char c) { return is_blank(c); });
      if (plain_name && environment) {
        out += environment(to_upper_ascii(name));
        i = close + 1;
      } else {
        // Copies the % alone and goes on right behind it, so the characters after it are still
        // examined. This also happens when no lookup was given.
        out += line[i++];
      }
    }
  }
  return out;
}

}  // namespace korvanta
