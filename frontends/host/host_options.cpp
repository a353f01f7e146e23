/*
 * Answers the few command lines that are meant for the host and prints their text.
 * answer_host_option classifies argv with host_option; on a match it has write_host_answer print
 * to stdout, flushes, and makes the exit status from the flush. Without a match it prints nothing
 * and gives no status. The help comes from a fixed table searched by program name, while the
 * version line needs no entry there. source_drive_option is a separate test on a longer argv, so
 * one command line never matches both forms.
 */
#include "frontends/host/host_options.h"

#include <string>

#include "korvanta_version.h"
#include "platform/dos/dos_config.h"

namespace korvanta {
namespace {

// The views refer to string literals, so the table owns nothing and its entries stay valid for the
// whole run.
struct ProgramHelp {
  std::string_view name;
  std::string_view usage;        // the first line after "Usage: "
  std::string_view description;  // what it is and how it is started
  bool runs_on_machine;          // a DOS program: the machine's settings matter
};

// The texts are written out byte for byte. A description therefore ends with its own newline,
// while a usage text does not, as write_host_answer adds the newline and an empty line after it. A
// usage text of two lines carries its own indentation for the second.
constexpr ProgramHelp kPrograms[] = {
    {"korvanta", "korvanta [/V] [/M first:second]",
     "The starter of the KORVANTA kit (KORVANTA.EXE). Run it in an installed KORVANTA\n"
     "folder (C:\\KORVANTA after an installation): it checks the machine and the\n"
     "installed files, shows the two title pictures and hands over to the main\n"
     "module KORVANTA.OVL. /V skips the VGA check; /M passes two numbers to the\n"
     "main module.\n",
     true},
    {"korvanta-installer", "korvanta-installer [--from IMAGE]",
     "The installer of the KORVANTA kit. Run it in the folder that holds the\n"
     "seventeen distribution files (the diskette, drive A:): it verifies them,\n"
     "asks for a hard disk (C: to F:), checks its free space and copies the kit\n"
     "into \\KORVANTA on it, with KORVANTA.BAT in the drive's root folder.\n"
     "--from IMAGE installs from a diskette image (KORVANTA.IMG, a FAT12 or FAT16\n"
     "disk image) as drive A:, wherever it is started; taken only in this form.\n",
     true},
    {"korvanta-command", "korvanta-command [/C command line]",
     "The command interpreter of the kit's emulated DOS (Z:\\COMMAND.COM). Without\n"
     "/C it shows the prompt until EXIT; typing KORVANTA at C:\\> after an\n"
     "installation starts the kit. With /C it runs that one line and ends.\n",
     true},
    {"korvanta-mkdist",
     "korvanta-mkdist [FOLDER] [--image FILE] --starter FILE [--module FILE]\n"
     "       [--title-1 FILE.png] [--title-2 FILE.png] [--preview FOLDER]",
     "Writes the seventeen files of the KORVANTA distribution into FOLDER, with the\n"
     "starter program FILE as KORVANTA.EXE and the packed main module FILE as\n"
     "KORVANTA.OVL, and with --image also as the 1.44 MB diskette image FILE;\n"
     "the set is checked against the installer's manifest before anything is\n"
     "written. --title-1 and --title-2 make the two title pictures from PNG files\n"
     "of any size; --preview writes what the starter shows of them as PNG files\n"
     "into FOLDER.\n",
     false},
};

// The leading newline parts this block from the description before it, the last one from the
// paragraph on drives that write_host_answer prints next.
constexpr std::string_view kMachineHelp =
    "\n"
    "Every argument but a sole --help or --version (or the installer's --from\n"
    "IMAGE) goes to the program's DOS command line unchanged.\n"
    "\n"
    "Settings (environment variables; see korvanta.conf(5) and man korvanta):\n"
    "  KORVANTA_FRONTEND   terminal, window, web (a page on 127.0.0.1) or headless\n"
    "                      (keys from stdin as tmux key names, screens on\n"
    "                      stdout); default: terminal on a terminal, else\n"
    "                      headless\n"
    "  KORVANTA_CLOCK      real or virtual\n"
    "  KORVANTA_MACHINE    the emulated PC, as adapter=vga,mouse=yes,...\n"
    "  KORVANTA_DRIVE_<L>  the host folder or disk image of drive <L>:, or none\n"
    "  KORVANTA_PREFIX     one folder for the data and the configuration file\n"
    "  KORVANTA_DUMP, KORVANTA_WAV  screens and the speaker written to files\n"
    "\n";

// The match is exact and case counts. The pointer leads into the static table, so nobody frees it;
// null means an unknown name, which write_host_answer handles.
const ProgramHelp* find_program(std::string_view name) {
  for (const auto& program : kPrograms) {
    if (program.name == name) return &program;
  }
  return nullptr;
}

// Writes by length, since a view need not end in a zero byte, and without a format, so a percent
// sign in a text is printed as it is.
void put(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

// An empty path would leave a bare label in the help, so a placeholder takes its place.
std::string or_unknown(std::string path) { return path.empty() ? "(no home folder)" : path; }

}  // namespace

// An argc of 2 is the program's name and one argument; "--help x" has 3 and gives nothing. The
// null test comes first because a string_view must not be made from a null pointer.
std::optional<HostOption> host_option(int argc, char** argv) {
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument == "--help") return HostOption::help;
  if (argument == "--version") return HostOption::version;
  return std::nullopt;
}

// The result points into argv and is not a copy, so it lives as long as argv does. An empty path
// counts as no option. Whether the path exists is not checked here.
const char* source_drive_option(int argc, char** argv) {
  if (argc != 3 || argv[1] == nullptr || argv[2] == nullptr) return nullptr;
  if (std::string_view(argv[1]) != "--from" || *argv[2] == '\0') return nullptr;
  return argv[2];
}

void write_host_answer(std::FILE* out, std::string_view program, HostOption option,
                       const EnvironmentLookup& environment) {
  if (option == HostOption::version) {
    // The precision form prints a view without a terminating zero; it takes an int, hence the
    // cast.
    std::fprintf(out, "%.*s (KORVANTA delivery kit) %s\n", static_cast<int>(program.size()), program.data(),
                 kKorvantaVersion);
    return;
  }
  const ProgramHelp* help = find_program(program);
  // An unknown program name is no error: the answer is just its title line.
  if (help == nullptr) {
    std::fprintf(out, "%.*s (KORVANTA delivery kit)\n", static_cast<int>(program.size()), program.data());
    return;
  }
  put(out, "Usage: ");
  put(out, help->usage);
  put(out, "\n\n");
  put(out, help->description);
  if (help->runs_on_machine) {
    put(out, kMachineHelp);
    // Both paths are computed from the lookup passed in, so a test can supply its own environment.
    // The temporary string behind the second c_str() lives until fprintf has returned.
    const std::string data = or_unknown(korvanta_prefix(environment));
    std::fprintf(out,
                 "Drives: C: is the folder drive_c in the data folder unless KORVANTA_DRIVE_C\n"
                 "says otherwise; the start folder is A: unless it lies inside a drive; Z:\n"
                 "holds the command interpreter.\n"
                 "  data folder:        %s\n"
                 "  configuration file: %s\n",
                 data.c_str(), or_unknown(config_file_path(environment)).c_str());
  } else {
    put(out, "\nOptions --help and --version are answered only as the sole argument.\n");
  }
  std::fprintf(out, "\nSee the man page %.*s(1).\n", static_cast<int>(program.size()), program.data());
}

// A value means that the command line has been dealt with and is the exit status to use; nullopt
// means that nothing was written.
std::optional<int> answer_host_option(int argc, char** argv, std::string_view program) {
  const std::optional<HostOption> option = host_option(argc, argv);
  if (!option) return std::nullopt;
  write_host_answer(stdout, program, *option, host_environment);
  // Output to stdout may still sit in its buffer, so a write error can show only at the flush. It
  // then gives 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace korvanta
