/*
 * Checks the rules for DOS names as text: how a typed path becomes drive, folders and device,
 * which host file names a DOS program can see, and which names a search pattern matches. The path
 * tests run parse_dos_path against a machine whose C: has a current folder, then turn the parts
 * back into text to compare them. The name tests call plain functions and need no machine. No test
 * creates the files it names, so the answers rest on the text and the drive's state alone.
 */
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/dos_codes.h"
#include "tests/platform/dos_test_drive.h"

namespace korvanta {
namespace {

using namespace std::string_literals;

struct ParseCase {
  // A std::string and not a char pointer, so that a path with a NUL in the middle reaches the
  // parser whole.
  std::string path;
  uint16_t code;
  std::string dos_path;  // when code is 0
  // The default lets rows for ordinary files leave the device out while it is still checked.
  DosDevice device = DosDevice::none;
};

class DosPathParse : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    // Written straight into the drive's state, in the form DOS keeps it: no drive, no leading
    // backslash. It has to follow the base SetUp, which prepares the machine.
    std::strcpy(dos().drives[kDriveC].current_folder, "KORVANTA");
  }
};

TEST_F(DosPathParse, TakesPathsApartAsDosDoes) {
  // Relative paths start from KORVANTA: in ..\..\..\ETC\PASSWD the first ".." reaches the root and
  // the other two change nothing. A device is known by its name without the extension, so NUL.TXT
  // is one, but NULL and COM5 are not.
  const ParseCase kCases[] = {
      {"FILE.TXT", 0, "C:\\KORVANTA\\FILE.TXT"},
      {"file.txt", 0, "C:\\KORVANTA\\FILE.TXT"},
      {"\\FILE.TXT", 0, "C:\\FILE.TXT"},
      {"c:/korvanta/x.dat", 0, "C:\\KORVANTA\\X.DAT"},
      {"C:FILE", 0, "C:\\KORVANTA\\FILE"},
      {"..\\..\\..\\ETC\\PASSWD", 0, "C:\\ETC\\PASSWD"},  // ".." stops at the root
      {"C:\\..\\..\\FILE", 0, "C:\\FILE"},
      {"/etc/passwd", 0, "C:\\ETC\\PASSWD"},                  // a host path stays on the drive
      {"KORVANTAXYZ.TEXT", 0, "C:\\KORVANTA\\KORVANTA.TEX"},  // cut to 8.3
      {std::string(100, 'a'), 0, "C:\\KORVANTA\\AAAAAAAA"},
      {"NAME.", 0, "C:\\KORVANTA\\NAME"},
      {".", 0, "C:\\KORVANTA"},
      {"..", 0, "C:\\"},
      {"SUB\\.\\X", 0, "C:\\KORVANTA\\SUB\\X"},
      {"FOO\0/../../etc"s, 0, "C:\\KORVANTA\\FOO"},  // ASCIIZ: the NUL ends it
      {"", 3, ""},
      {"A.B.C", 3, ""},
      {"A*B", 3, ""},
      {"A?B", 3, ""},
      {"A B", 3, ""},
      {"A|B", 3, ""},
      {"A+B", 3, ""},
      {"\x01NAME", 3, ""},
      {".X", 3, ""},
      {"...", 3, ""},
      {std::string(200, 'A'), 3, ""},  // longer than DOS reads
      {"Q:FILE", 15, ""},              // not mapped
      {"1:FILE", 15, ""},
      {"NUL", 0, "C:\\KORVANTA\\NUL", DosDevice::nul},
      {"nul.txt", 0, "C:\\KORVANTA\\NUL.TXT", DosDevice::nul},
      {"\\SUB\\CON", 0, "C:\\SUB\\CON", DosDevice::console},
      {"LPT1.DAT", 0, "C:\\KORVANTA\\LPT1.DAT", DosDevice::printer},
      {"COM4", 0, "C:\\KORVANTA\\COM4", DosDevice::aux},
      {"COM5", 0, "C:\\KORVANTA\\COM5"},
      {"NULL", 0, "C:\\KORVANTA\\NULL"},
      {"NUL\\..", 0, "C:\\KORVANTA"},
      {"CON.\\.", 0, "C:\\KORVANTA\\CON", DosDevice::console},  // no file can take a device's name
      {"\\SUB\\NUL\\.\\.", 0, "C:\\SUB\\NUL", DosDevice::nul},
      {"NUL\\X\\..", 0, "C:\\KORVANTA\\NUL", DosDevice::nul},  // back to a device's name
  };
  for (const auto& c : kCases) {
    DosPathParts parts;
    EXPECT_EQ(parse_dos_path(dos(), c.path, parts), c.code) << "path: " << c.path;
    // After an error the parts are not looked at.
    if (c.code != 0) continue;
    EXPECT_EQ(dos_path_text(parts), c.dos_path) << "path: " << c.path;
    EXPECT_EQ(parts.device, c.device) << "path: " << c.path;
  }
}

TEST_F(DosPathParse, FoldersDeeperThanDosKeepsAreRefused) {
  std::string deep;
  for (int i = 0; i < 7; ++i) deep += "ABCDEFGH\\";  // 62 characters from the root, 71 below KORVANTA
  DosPathParts parts;
  EXPECT_EQ(parse_dos_path(dos(), "\\" + deep + "X", parts), 0);
  // The refused text has 64 characters and the accepted one above 65, so what counts is the depth
  // once the current folder is added, not the length typed.
  EXPECT_EQ(parse_dos_path(dos(), deep + "X", parts), dos_code::kPathNotFound);
}

// A typed path is cut to 8.3, but a host name that does not fit is hidden, not cut; cutting could
// give two host files one DOS name. Names of devices are hidden as well.
TEST(DosNames, OnlyHostNamesThatAreDosNamesAreSeen) {
  struct Case {
    std::string_view host;
    bool visible;
    std::string_view dos;
  };
  // Only ASCII letters are raised to upper case: a small a-umlaut stays 84h, the capital is 8Eh.
  // The limit of eight counts characters after conversion, not UTF-8 bytes. A lone 84h is not
  // valid UTF-8 and the euro sign is not in code page 437, so both names are hidden.
  constexpr Case kCases[] = {
      {"readme.txt", true, "README.TXT"},
      {"KORVANTA.EXE", true, "KORVANTA.EXE"},
      {"Korv_001.Dat", true, "KORV_001.DAT"},
      {"KORVANTA", true, "KORVANTA"},
      {"ReadMe.markdown", false, ""},
      {"verylongname", false, ""},
      {".hidden", false, ""},
      {"name.", false, ""},
      {"a b", false, ""},
      {"nul.txt", false, ""},
      {"con", false, ""},
      {"a.b.c", false, ""},
      // Host names are UTF-8; DOS sees their code page 437 bytes.
      {"m\xC3\xA4rz.txt", true, "M\x84RZ.TXT"},
      {"M\xC3\x84RZ.TXT", true, "M\x8ERZ.TXT"},
      {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84.txt", true,
       "\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E.TXT"},  // eight characters, sixteen bytes
      {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84", false, ""},
      {"m\x84rz.txt", false, ""},
      {"\xE2\x82\xAC.txt", false, ""},
  };
  for (const auto& c : kCases) {
    std::string dos_name;
    EXPECT_EQ(dos_name_of_host(c.host, dos_name), c.visible) << "host name: " << c.host;
    if (c.visible) {
      EXPECT_EQ(dos_name, c.dos) << "host name: " << c.host;
    }
  }
}

TEST(DosNames, SearchPatternsMatchFieldByField) {
  struct Case {
    std::string_view pattern, name;
    bool matches;
  };
  constexpr Case kCases[] = {
      {"*.*", "KORVANTA.EXE", true},
      {"*.*", "KORVANTA", true},
      {"*.DAT", "KORV_001.DAT", true},
      {"*.DAT", "KORVANTA.EXE", false},
      {"KORV_00?.DAT", "KORV_001.DAT", true},
      {"KORV_00?.DAT", "KORV_010.DAT", false},
      {"K*", "KORVANTA", true},
      {"K*", "KORVANTA.EXE", false},
      {"KORVANTA.*", "KORVANTA.BAT", true},
      {"KORVANTA.BAT", "KORVANTA.BAT", true},
      {"??", "ABC", false},
      {"???", "AB", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
  }
}

}  // namespace
}  // namespace korvanta
