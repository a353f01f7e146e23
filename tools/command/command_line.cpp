/*
 * Parses one command line into a CommandLine without running anything or looking at the disk.
 * parse_command_line removes a leading '@', sets labels and remarks aside, takes out the
 * redirections, splits off the command word and classifies it, which also splits and checks the
 * arguments. Faults end up as text in the command's error field, and the first one found stops the
 * parsing. Percent signs are not expanded on that path: substitute_parameters does this as a
 * separate step, with parameters such as split_parameters returns.
 */
#include "tools/command/command_line.h"

#include <algorithm>
#include <array>

#include "tools/command/messages.h"

namespace korvanta {
namespace {

// Narrower than is_delimiter: in ECHO's text and in redirection names a comma, semicolon or equals
// sign is an ordinary character.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// DOS's separators between the words of a command line.
bool is_delimiter(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

// Characters that end the command word: "DIR/W" and "COPY,A" as DOS reads them.
bool ends_word(char c) { return is_delimiter(c) || c == '/' || c == '+'; }

// Characters that end a redirection's file name.
bool ends_redirect_name(char c) { return is_blank(c) || c == '<' || c == '>' || c == '|'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Names are stored in upper case because find_internal compares exactly and its callers convert
// the word first.
struct InternalName {
  std::string_view name;
  CommandKind kind;
};

// The count must match the entries. One too many would leave an entry with an empty name, and a
// line such as "/W", whose command word is empty, would then match it.
constexpr std::array<InternalName, 18> kInternalNames = {{
    {"REM", CommandKind::rem},
    {"ECHO", CommandKind::echo},
    {"COPY", CommandKind::copy},
    {"CD", CommandKind::change_directory},
    {"CHDIR", CommandKind::change_directory},
    {"DIR", CommandKind::dir},
    {"TYPE", CommandKind::type},
    {"DEL", CommandKind::del},
    {"ERASE", CommandKind::del},
    {"MD", CommandKind::make_directory},
    {"MKDIR", CommandKind::make_directory},
    {"RD", CommandKind::remove_directory},
    {"RMDIR", CommandKind::remove_directory},
    {"REN", CommandKind::rename},
    {"RENAME", CommandKind::rename},
    {"CLS", CommandKind::cls},
    {"VER", CommandKind::ver},
    {"EXIT", CommandKind::exit},
}};

// What an internal command takes: its switches, and how many arguments it
// needs and allows.
struct ArgumentRule {
  CommandKind kind;
  size_t least;
  size_t most;
  std::array<std::string_view, 4> switches;  // upper case; empty ones unused
};

// Kinds without a row here, such as ECHO, CLS and programs, have their arguments and switches left
// unchecked.
constexpr ArgumentRule kArgumentRules[] = {
    {CommandKind::copy, 1, 2, {"/B", "/V", "/Y", "/-Y"}},
    {CommandKind::type, 1, 1, {}},
    {CommandKind::change_directory, 0, 1, {}},
    {CommandKind::dir, 0, 1, {"/W", "/P"}},
    {CommandKind::del, 1, 1, {}},
    {CommandKind::make_directory, 1, 1, {}},
    {CommandKind::remove_directory, 1, 1, {}},
    {CommandKind::rename, 2, 2, {}},
};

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
std::string take_redirections(std::string_view line, Redirections& redirections, std::string& error) {
  // Collects the line without its redirections. After an error it holds just the part read so far,
  // so the caller has to look at the error first.
  std::string rest;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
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
    // Only '>' may be doubled. In "<<A" the second sign ends the name before it starts, which
    // gives the syntax error below.
    if (c == '>' && i < line.size() && line[i] == '>') {
      append = true;
      ++i;
    }
    while (i < line.size() && is_blank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !ends_redirect_name(line[i])) ++i;
    if (i == start) {
      error = message::kSyntaxError;
      return rest;
    }
    std::string name(line.substr(start, i - start));
    if (c == '<') {
      redirections.input = std::move(name);
    } else {
      redirections.output = std::move(name);
      // Set together with the name, so in ">>A >B" the last one decides both: output B, not
      // appended.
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
    // Steps over the first character before looking for the end, since a switch would otherwise
    // stop at its own slash. "//" thus gives two switches "/".
    ++i;
    while (i < tail.size() && !is_delimiter(tail[i]) && tail[i] != '/') ++i;
    std::string token(tail.substr(start, i - start));
    if (is_switch) {
      // Switches are put in upper case to match the rule table; arguments keep the case they were
      // typed in.
      command.switches.push_back(to_upper_ascii(token));
    } else {
      command.arguments.push_back(std::move(token));
    }
  }
}

void classify_echo(CommandLine& command) {
  const std::string_view tail = command.tail;
  const std::string_view word = trim_blanks(tail);
  // True for a bare ECHO or one followed by blanks alone. "ECHO," has a tail that is not blank and
  // goes on to write an empty line.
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
    // The tail cannot be empty here, as that case returned above. Further blanks are kept: "ECHO
    // hi" writes " hi". "ECHO,ON" writes "ON" and leaves the echo state alone.
    command.echo_text = std::string(tail.substr(1));
  }
}

const ArgumentRule* rule_of(CommandKind kind) {
  for (const auto& rule : kArgumentRules) {
    if (rule.kind == kind) return &rule;
  }
  return nullptr;
}

// The empty slots of a rule match nothing, because split_arguments keeps the slash and so even a
// lone '/' is not empty.
bool allowed_switch(const ArgumentRule& rule, std::string_view upper_switch) {
  return std::find(rule.switches.begin(), rule.switches.end(), upper_switch) != rule.switches.end();
}

// Checks what each internal command needs of its arguments.
void check_arguments(CommandLine& command) {
  // Switches are checked before the argument count, and the first fault is the one reported.
  const ArgumentRule* rule = rule_of(command.kind);
  if (rule == nullptr) return;
  for (const auto& option : command.switches) {
    if (!allowed_switch(*rule, option)) {
      command.error = std::string(message::kInvalidSwitch) + option;
      return;
    }
  }
  if (command.arguments.size() < rule->least) {
    command.error = message::kParameterMissing;
    return;
  }
  if (command.arguments.size() > rule->most) {
    // Index most is the first argument too many: "COPY A B C" allows two and names C.
    command.error = std::string(message::kTooManyParameters) + command.arguments[rule->most];
    return;
  }
  if (command.kind == CommandKind::copy) {
    for (const auto& argument : command.arguments) {
      // A '+' does not separate arguments, so "COPY A+B C" arrives here as "A+B" and "C".
      if (argument.find('+') != std::string::npos) {
        command.error = message::kNoConcatenation;
        return;
      }
    }
  }
}

std::string_view without_leading(std::string_view text, bool (*skipped)(char)) {
  while (!text.empty() && skipped(text.front())) text.remove_prefix(1);
  return text;
}

// A leading '@' keeps a batch file from echoing the line.
std::string_view take_silent_mark(std::string_view line, CommandLine& command) {
  line = without_leading(line, is_blank);
  // One mark is removed; in "@@DIR" the second stays part of the command word.
  if (line.empty() || line.front() != '@') return line;
  command.silent = true;
  return without_leading(line.substr(1), is_blank);
}

// A label and a remark are read no further: their '>' and '|' are text.
bool read_as_remark(std::string_view line, CommandLine& command) {
  if (!line.empty() && line.front() == ':') {
    command.kind = CommandKind::rem;
    command.word = ":";
    command.tail = std::string(line.substr(1));
    return true;
  }
  size_t end = 0;
  while (end < line.size() && !ends_word(line[end])) ++end;
  // The whole word must match, so "REMARK" is not a remark. This has to run before the
  // redirections are taken, or "REM a|b" would fail as a pipe.
  if (to_upper_ascii(line.substr(0, end)) != "REM") return false;
  command.kind = CommandKind::rem;
  command.word = std::string(line.substr(0, end));
  command.tail = std::string(line.substr(end));
  return true;
}

// The command word and the tail after it. "CD.." and "CD\" name CD with
// an argument glued on, as DOS reads them.
void split_command_word(std::string_view text, CommandLine& command) {
  size_t end = 0;
  while (end < text.size() && !ends_word(text[end])) ++end;
  size_t letters = 0;
  while (letters < end && is_letter(text[letters])) ++letters;
  // Cuts the word short only when its leading letters name an internal command: "CD.." becomes
  // "CD" and "..", while "GAME.EXE" stays whole because GAME is none.
  if (letters < end && (text[letters] == '.' || text[letters] == '\\') &&
      find_internal(to_upper_ascii(text.substr(0, letters))) != nullptr) {
    end = letters;
  }
  command.word = std::string(text.substr(0, end));
  command.tail = std::string(text.substr(end));
}

// What the word names: a drive, an internal command (with what it was
// given), or a program to look for.
void classify(CommandLine& command) {
  const std::string upper = to_upper_ascii(command.word);
  // Just a letter and a colon change the drive; a longer word such as "A:\GAME" is looked up as a
  // program.
  if (upper.size() == 2 && is_letter(upper[0]) && upper[1] == ':') {
    command.kind = CommandKind::change_drive;
    command.drive_letter = upper[0];
    return;
  }
  const InternalName* internal = find_internal(upper);
  command.kind = internal != nullptr ? internal->kind : CommandKind::program;
  // ECHO needs its tail as typed, so it leaves before split_arguments, which would drop the
  // spacing and cut at slashes.
  if (command.kind == CommandKind::echo) {
    classify_echo(command);
    return;
  }
  split_arguments(command.tail, command);
  check_arguments(command);
}

}  // namespace

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool ends_in_folder_mark(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// Keeps the closing mark, so that a file name can be appended directly: "A\B.TXT" gives "A\",
// "C:X.TXT" gives "C:" and "X.TXT" gives nothing. The result points into path and must not outlive
// it.
std::string_view folder_prefix(std::string_view path) {
  const size_t end = path.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view{} : path.substr(0, end + 1);
}

CommandLine parse_command_line(std::string_view line) {
  CommandLine command;
  line = take_silent_mark(line, command);
  if (read_as_remark(line, command)) return command;
  // The later views point into this string, so it has to live until the function returns; the
  // command takes copies of what it keeps.
  const std::string rest = take_redirections(line, command.redirections, command.error);
  if (!command.error.empty()) return command;
  const std::string_view text = without_leading(rest, is_delimiter);
  // A line with nothing left keeps the default kind, though redirections may be set, as with ">A"
  // alone.
  if (trim_blanks(text).empty()) return command;
  split_command_word(text, command);
  classify(command);
  return command;
}

// Unlike split_arguments, a slash does not start a new word here and the case is kept: "A/B,c"
// gives "A/B" and "c".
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

// Goes through the line once. Inserted text is not scanned again, so a '%' inside a value stays as
// it is.
std::string substitute_parameters(std::string_view line, std::span<const std::string> parameters,
                                  const VariableLookup& environment) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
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
      // One digit is read, so "%12" is parameter 1 followed by "2". An index past the end inserts
      // nothing, and %0 is the first element of parameters.
      if (index < parameters.size()) out += parameters[index];
      i += 2;
    } else {
      const size_t close = line.find('%', i + 1);
      const std::string_view name =
          close == std::string_view::npos ? std::string_view{} : line.substr(i + 1, close - i - 1);
      // A blank between two percent signs means they are not a pair around a name, as in "50% of
      // 20%".
      const bool plain_name =
          !name.empty() && std::none_of(name.begin(), name.end(), [](char c) { return is_blank(c); });
      if (plain_name && environment) {
        out += environment(to_upper_ascii(name));
        i = close + 1;
      } else {
        // Writes just the '%' and moves on by one, so its partner can still open a name: in "5% x
        // %PATH%" the first sign stays as text and PATH is looked up.
        out += line[i++];
      }
    }
  }
  return out;
}

}  // namespace korvanta
