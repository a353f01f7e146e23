// --help and --version are answered only as a program's sole argument;
// every other command line belongs to DOS.
#include "frontends/host/host_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

#include "korvanta_version.h"

namespace korvanta {
namespace {

// Builds an argument list like the one main gets: the closing null pointer is in the array but not
// in the count. The words are taken by value because argv needs writable characters, and they live
// until the call has returned.
std::optional<HostOption> option_of(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return host_option(static_cast<int>(words.size()), argv.data());
}

TEST(HostOptions, OnlyASoleHelpOrVersionIsTheHosts) {
  struct Case {
    std::vector<std::string> argv;
    std::optional<HostOption> option;
  };
  // The match is exact and needs a count of two. "--HELP", "--help=" and " --help" differ in their
  // text, while "--help --version" fails because a second argument follows.
  const Case kCases[] = {
      {{"korvanta-installer", "--help"}, HostOption::help},
      {{"korvanta", "--version"}, HostOption::version},
      {{"korvanta"}, std::nullopt},
      {{"korvanta", "--help", "--version"}, std::nullopt},
      {{"korvanta", "/M", "--help"}, std::nullopt},
      {{"korvanta-command", "--help", "x"}, std::nullopt},
      {{"korvanta", "--HELP"}, std::nullopt},
      {{"korvanta", "-h"}, std::nullopt},
      {{"korvanta", "--help="}, std::nullopt},
      {{"korvanta", " --help"}, std::nullopt},
      {{"korvanta", "/?"}, std::nullopt},
  };
  for (const Case& c : kCases) {
    std::string described;
    // The brackets make word limits and blanks visible in a failure, as in [korvanta][ --help].
    for (const auto& word : c.argv) described += "[" + word + "]";
    EXPECT_EQ(option_of(c.argv), c.option) << described;
  }
}

TEST(HostOptions, TheInstallersSourceIsTakenOnlyAsExactlyFromAndAPath) {
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> source;
  };
  // Three words are needed, with --from second and a path that is not empty. A blank inside the
  // path is fine, since it arrives as one word.
  const Case kCases[] = {
      {{"korvanta-installer", "--from", "KORVANTA.IMG"}, "KORVANTA.IMG"},
      {{"korvanta-installer", "--from", "/media/Disketten/kit one.img"}, "/media/Disketten/kit one.img"},
      {{"korvanta-installer", "--from"}, std::nullopt},
      {{"korvanta-installer", "--from", ""}, std::nullopt},
      {{"korvanta-installer", "--from", "A.IMG", "B.IMG"}, std::nullopt},
      {{"korvanta-installer", "--FROM", "A.IMG"}, std::nullopt},
      {{"korvanta-installer", "--from=A.IMG"}, std::nullopt},
      {{"korvanta-installer", "A.IMG", "--from"}, std::nullopt},
  };
  for (const Case& c : kCases) {
    // A copy, because the case is const and argv takes pointers to writable characters.
    std::vector<std::string> words = c.argv;
    std::vector<char*> argv;
    std::string described;
    for (auto& word : words) {
      argv.push_back(word.data());
      described += "[" + word + "]";
    }
    argv.push_back(nullptr);
    const char* source = source_drive_option(static_cast<int>(words.size()), argv.data());
    // A null result becomes nullopt, and otherwise the text is compared and not the address.
    EXPECT_EQ(source ? std::optional<std::string>(source) : std::nullopt, c.source) << described;
  }
}

// Returns what write_host_answer prints for one program and option. The environment is handed in
// as a lookup with just HOME and XDG_DATA_HOME, so the folders expected in the help do not depend
// on the account running the tests.
std::string answer(std::string_view program, HostOption option) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  // std::less<> lets find take the string_view directly, without building a string for it.
  const std::map<std::string, std::string, std::less<>> environment = {{"HOME", "/home/ada"},
                                                                       {"XDG_DATA_HOME", "/srv/data"}};
  write_host_answer(out, program, option, [&](std::string_view name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
  // Closing comes first because it completes text and size; the buffer belongs to the caller and
  // is freed once copied.
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(HostOptions, TheVersionIsOneLineNamingTheProgram) {
  for (std::string_view program : {"korvanta", "korvanta-installer", "korvanta-command", "korvanta-mkdist"}) {
    // The whole output is compared, so any extra line or missing line end fails.
    EXPECT_EQ(answer(program, HostOption::version),
              std::string(program) + " (KORVANTA delivery kit) " + kKorvantaVersion + "\n");
  }
}

TEST(HostOptions, TheHelpSaysHowTheProgramStartsAndWhereTheDrivesAre) {
  struct Case {
    std::string_view program, usage;
    // Tells whether the help must list the folders and KORVANTA_FRONTEND. The checks compare
    // "found" with this flag, so for korvanta-mkdist they demand that those lines are absent.
    bool on_machine;
  };
  const Case kCases[] = {
      {"korvanta", "Usage: korvanta [/V] [/M first:second]\n", true},
      {"korvanta-installer", "Usage: korvanta-installer [--from IMAGE]\n", true},
      {"korvanta-command", "Usage: korvanta-command [/C command line]\n", true},
      {"korvanta-mkdist", "Usage: korvanta-mkdist [FOLDER] [--image FILE] --starter FILE [--module FILE]\n", false},
  };
  for (const Case& c : kCases) {
    const std::string help = answer(c.program, HostOption::help);
    EXPECT_TRUE(help.starts_with(c.usage)) << help;
    EXPECT_NE(help.find("man page " + std::string(c.program) + "(1)"), std::string::npos) << help;
    // The folders as this environment gives them.
    EXPECT_EQ(help.find("data folder:        /srv/data/korvanta\n") != std::string::npos, c.on_machine) << help;
    // XDG_DATA_HOME moves the data folder to /srv/data, but XDG_CONFIG_HOME is not set, so the
    // configuration file falls back to .config under HOME.
    EXPECT_EQ(help.find("configuration file: /home/ada/.config/korvanta/korvanta.conf\n") != std::string::npos,
              c.on_machine)
        << help;
    EXPECT_EQ(help.find("KORVANTA_FRONTEND") != std::string::npos, c.on_machine) << help;
    // Every line fits a terminal of 80 columns.
    size_t start = 0;
    // Steps from one line end to the next; end - start is the line's length in bytes without its
    // line end, so exactly 80 still passes.
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    }
  }
}

TEST(HostOptions, TheKitMakersHelpNamesEveryOptionItTakes) {
  const std::string help = answer("korvanta-mkdist", HostOption::help);
  // The usage line checked above names only --image, --starter and --module, so the two title
  // options and --preview have to appear further down in the help.
  for (std::string_view option : {"--image FILE", "--starter FILE", "--module FILE", "--title-1 FILE.png",
                                  "--title-2 FILE.png", "--preview FOLDER"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option << " in\n" << help;
  }
}

}  // namespace
}  // namespace korvanta
