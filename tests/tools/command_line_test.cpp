/*
 * Checks how a typed or batch line becomes a command: its kind, word, arguments, switches,
 * redirections and error, and what ECHO is to do with its text. Most tests walk a table of lines,
 * parse one at a time and compare the result with the row's expected fields, with the line added
 * to any failure message. Batch parameters and variables are tested apart from parsing, since
 * their substitution turns text into text before a line is taken apart. Nothing is run and no
 * drive is touched, so a new rule usually needs just a new row.
 */
#include "tools/command/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/command/messages.h"

namespace korvanta {
namespace {

using Words = std::vector<std::string>;

// The rows are filled by position, so a new field has to be added to every row in the same order.
// The word is expected as typed, while switches are expected in capitals with their slash. An
// empty `output` or `input` means no redirection.
struct LineCase {
  std::string line;
  CommandKind kind;
  std::string word;
  Words arguments;
  Words switches;
  std::string output;
  bool append;
  std::string input;
};

// In "copy a.txt/b c:>>log.txt" the slash ends the argument a.txt and starts a switch, which
// becomes /B; ">>" ends the argument c: and takes log.txt for appending. A redirection may stand
// before the command word, and of two for output the last counts: "TYPE X.TXT>A >B" writes to B.
const std::vector<LineCase> kLines = {
    // The installer's own lines: no blank before '>', and a blank before it.
    {"COPY KORVANTA.EXE C:\\KORVANTA> NUL",
     CommandKind::copy,
     "COPY",
     {"KORVANTA.EXE", "C:\\KORVANTA"},
     {},
     "NUL",
     false,
     ""},
    {"COPY KORVANTA.BAT C:\\ > NUL", CommandKind::copy, "COPY", {"KORVANTA.BAT", "C:\\"}, {}, "NUL", false, ""},
    {"COPY BESTELL.TXT D:\\KORVANTA> NUL",
     CommandKind::copy,
     "COPY",
     {"BESTELL.TXT", "D:\\KORVANTA"},
     {},
     "NUL",
     false,
     ""},
    {"copy a.txt/b c:>>log.txt", CommandKind::copy, "copy", {"a.txt", "c:"}, {"/B"}, "log.txt", true, ""},
    {"COPY A.TXT", CommandKind::copy, "COPY", {"A.TXT"}, {}, "", false, ""},
    {">NUL COPY A B", CommandKind::copy, "COPY", {"A", "B"}, {}, "NUL", false, ""},
    {"TYPE X.TXT>A >B", CommandKind::type, "TYPE", {"X.TXT"}, {}, "B", false, ""},
    {"KORVANTA < KEYS.TXT", CommandKind::program, "KORVANTA", {}, {}, "", false, "KEYS.TXT"},
    // Command words and what sticks to them.
    {"CD..", CommandKind::change_directory, "CD", {".."}, {}, "", false, ""},
    {"cd\\korvanta", CommandKind::change_directory, "cd", {"\\korvanta"}, {}, "", false, ""},
    {"CHDIR C:\\", CommandKind::change_directory, "CHDIR", {"C:\\"}, {}, "", false, ""},
    {"CD", CommandKind::change_directory, "CD", {}, {}, "", false, ""},
    {"c:", CommandKind::change_drive, "c:", {}, {}, "", false, ""},
    {"DIR/W", CommandKind::dir, "DIR", {}, {"/W"}, "", false, ""},
    {"dir c:\\korvanta /p", CommandKind::dir, "dir", {"c:\\korvanta"}, {"/P"}, "", false, ""},
    {"CLS", CommandKind::cls, "CLS", {}, {}, "", false, ""},
    {"VER", CommandKind::ver, "VER", {}, {}, "", false, ""},
    {"exit", CommandKind::exit, "exit", {}, {}, "", false, ""},
    {"KORVANTA /M10:20", CommandKind::program, "KORVANTA", {}, {"/M10:20"}, "", false, ""},
    {"C:\\KORVANTA\\KORVANTA.EXE /V", CommandKind::program, "C:\\KORVANTA\\KORVANTA.EXE", {}, {"/V"}, "", false, ""},
    {"..\\SETUP.BAT eins", CommandKind::program, "..\\SETUP.BAT", {"eins"}, {}, "", false, ""},
    {"COPYX A B", CommandKind::program, "COPYX", {"A", "B"}, {}, "", false, ""},
    {"DEL *.TXT", CommandKind::del, "DEL", {"*.TXT"}, {}, "", false, ""},
    {"erase c:\\korvanta", CommandKind::del, "erase", {"c:\\korvanta"}, {}, "", false, ""},
    {"MD\\NEU", CommandKind::make_directory, "MD", {"\\NEU"}, {}, "", false, ""},
    {"MKDIR NEU", CommandKind::make_directory, "MKDIR", {"NEU"}, {}, "", false, ""},
    {"RD..\\ALT", CommandKind::remove_directory, "RD", {"..\\ALT"}, {}, "", false, ""},
    {"rmdir ALT", CommandKind::remove_directory, "rmdir", {"ALT"}, {}, "", false, ""},
    {"REN *.TXT *.BAK>NUL", CommandKind::rename, "REN", {"*.TXT", "*.BAK"}, {}, "NUL", false, ""},
    {"RENAME A,B", CommandKind::rename, "RENAME", {"A", "B"}, {}, "", false, ""},
    {"DELTA", CommandKind::program, "DELTA", {}, {}, "", false, ""},
    // Empty lines, '@', remarks and labels (whose '>' and '|' are text).
    {"", CommandKind::empty, "", {}, {}, "", false, ""},
    {"  \t ", CommandKind::empty, "", {}, {}, "", false, ""},
    {"@", CommandKind::empty, "", {}, {}, "", false, ""},
    {"REM > X | Y", CommandKind::rem, "REM", {}, {}, "", false, ""},
    {":ANFANG", CommandKind::rem, ":", {}, {}, "", false, ""},
};

TEST(CommandLine, SplitsWordArgumentsSwitchesAndRedirections) {
  for (const auto& c : kLines) {
    SCOPED_TRACE("line: " + c.line);
    const CommandLine command = parse_command_line(c.line);
    // Every row must parse without an error; a line that is to be refused belongs in kErrors.
    EXPECT_EQ(command.error, "");
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.word, c.word);
    EXPECT_EQ(command.arguments, c.arguments);
    EXPECT_EQ(command.switches, c.switches);
    EXPECT_EQ(command.redirections.output, c.output);
    EXPECT_EQ(command.redirections.append, c.append);
    EXPECT_EQ(command.redirections.input, c.input);
  }
}

TEST(CommandLine, KeepsTheProgramTailAsTypedWithoutRedirections) {
  const CommandLine command = parse_command_line("  @KORVANTA  /M10:20, x>NUL");
  EXPECT_TRUE(command.silent);
  EXPECT_EQ(command.kind, CommandKind::program);
  // The tail keeps the two blanks and the comma that splitting into arguments would lose, because
  // a program reads its own tail. Just the redirection is cut out.
  EXPECT_EQ(command.tail, "  /M10:20, x");
  EXPECT_EQ(command.redirections.output, "NUL");
  // The letter comes out as a capital though the word keeps its typed case, as the "c:" row above
  // shows.
  EXPECT_EQ(parse_command_line("d:").drive_letter, 'D');
}

struct EchoCase {
  std::string line;
  EchoAction action;
  std::string text;
  bool silent;
};

// One separator after ECHO is dropped and the rest is text, so two blanks leave one in front of
// "eingeschaltet". A dot makes what follows plain text: "ECHO." writes an empty line instead of
// showing the state, and "ECHO.OFF" writes OFF. The literals with \xE1 are split because the 'e'
// after it would be read as another hex digit.
const std::vector<EchoCase> kEchoes = {
    {"ECHO", EchoAction::show_state, "", false},
    {"echo   ", EchoAction::show_state, "", false},
    {"@ECHO OFF", EchoAction::turn_off, "", true},
    {"echo on", EchoAction::turn_on, "", false},
    {"ECHO ON > NUL", EchoAction::turn_on, "", false},
    {"ECHO Hallo  Welt", EchoAction::write_text, "Hallo  Welt", false},
    {"ECHO  eingeschaltet", EchoAction::write_text, " eingeschaltet", false},
    {"ECHO.", EchoAction::write_text, "", false},
    {"ECHO.OFF", EchoAction::write_text, "OFF", false},
    {"ECHO Gr\x81\xE1"
     "e>GRUSS.TXT",
     EchoAction::write_text,
     "Gr\x81\xE1"
     "e",
     false},  // ü ß
};

TEST(CommandLine, ReadsEcho) {
  for (const auto& c : kEchoes) {
    SCOPED_TRACE("line: " + c.line);
    const CommandLine command = parse_command_line(c.line);
    EXPECT_EQ(command.kind, CommandKind::echo);
    EXPECT_EQ(command.echo_action, c.action);
    EXPECT_EQ(command.echo_text, c.text);
    EXPECT_EQ(command.silent, c.silent);
  }
}

struct ErrorCase {
  std::string line;
  std::string error;
};

// Where one word is to blame, the message ends with that word: "COPY A B C" names C, the first
// beyond source and target. A redirection is no parameter, so "COPY > NUL" still lacks its source.
const std::vector<ErrorCase> kErrors = {
    {"COPY", std::string(message::kParameterMissing)},
    {"COPY > NUL", std::string(message::kParameterMissing)},
    {"COPY A B C", std::string(message::kTooManyParameters) + "C"},
    {"COPY A+B C", std::string(message::kNoConcatenation)},
    {"COPY A B /Q", std::string(message::kInvalidSwitch) + "/Q"},
    {"TYPE", std::string(message::kParameterMissing)},
    {"TYPE A B", std::string(message::kTooManyParameters) + "B"},
    {"CD A B", std::string(message::kTooManyParameters) + "B"},
    {"DIR /X", std::string(message::kInvalidSwitch) + "/X"},
    {"DEL", std::string(message::kParameterMissing)},
    {"DEL A B", std::string(message::kTooManyParameters) + "B"},
    {"DEL A /P", std::string(message::kInvalidSwitch) + "/P"},
    {"MD", std::string(message::kParameterMissing)},
    {"RD A B", std::string(message::kTooManyParameters) + "B"},
    {"REN A", std::string(message::kParameterMissing)},
    {"REN A B C", std::string(message::kTooManyParameters) + "C"},
    {"COPY A B >", std::string(message::kSyntaxError)},
    {"COPY A B >> ", std::string(message::kSyntaxError)},
    {"TYPE A <", std::string(message::kSyntaxError)},
    {"DIR | MORE", std::string(message::kNoPipes)},
};

TEST(CommandLine, RefusesWhatCannotRun) {
  for (const auto& c : kErrors) {
    SCOPED_TRACE("line: " + c.line);
    EXPECT_EQ(parse_command_line(c.line).error, c.error);
  }
}

struct SubstitutionCase {
  std::string line;
  std::string expected;
};

// The text is read once from left to right and a replacement is not read again. "%%1" therefore
// gives "%1" and not "eins", and in "%1%" the first two characters become "eins" while the last
// percent sign, with no partner, stays.
const std::vector<SubstitutionCase> kSubstitutions = {
    {"ECHO %1 %2", "ECHO eins zwei"},
    {"%0", "TEST.BAT"},
    {"COPY %3X", "COPY X"},  // a parameter that was not given
    {"100%%", "100%"},
    {"%%1", "%1"},
    {"%PATH%;X", "C:\\DOS;X"},
    {"%path%", "C:\\DOS"},
    {"[%UNSET%]", "[]"},
    {"50% mehr", "50% mehr"},
    {"%", "%"},
    {"%1%", "eins%"},
};

TEST(CommandLine, SubstitutesBatchParametersAndVariables) {
  // Entry 0 is the batch file's own name, so %1 is "eins". With three entries %3 lies past the end
  // and becomes nothing.
  const std::vector<std::string> parameters = {"TEST.BAT", "eins", "zwei"};
  const VariableLookup environment = [](std::string_view name) {
    // The lookup knows just the capital spelling, so "%path%" passes only if the name is put in
    // capitals before the call. An unknown name gives an empty string, which is why "[%UNSET%]"
    // becomes "[]".
    return name == "PATH" ? std::string("C:\\DOS") : std::string();
  };
  for (const auto& c : kSubstitutions) {
    SCOPED_TRACE("line: " + c.line);
    EXPECT_EQ(substitute_parameters(c.line, parameters, environment), c.expected);
  }
}

TEST(CommandLine, SplitsBatchParametersAtDosDelimiters) {
  // Comma, semicolon, equals sign, tab and blank all separate, and a run of them makes no empty
  // parameter. A switch such as /X stays an ordinary parameter here, and the byte 0x81 is part of
  // a word.
  EXPECT_EQ(split_parameters(" eins,zwei;drei=vier\tf\x81nf  /X"),  // ü
            (Words{"eins", "zwei", "drei", "vier", "f\x81nf", "/X"}));
  EXPECT_TRUE(split_parameters("  ").empty());
  EXPECT_TRUE(has_wildcard("*.TXT"));
  EXPECT_TRUE(has_wildcard("KORV_00?.DAT"));
  EXPECT_FALSE(has_wildcard("C:\\KORVANTA"));
}

}  // namespace
}  // namespace korvanta
