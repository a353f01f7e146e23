// DOS path names as DOS reads them: a drive letter, folders separated by
// backslashes (or slashes), 8.3 names in upper case, "." and "..", device
// names. Purely textual; what the names lead to on the host is the drive
// walk's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.h"

namespace korvanta {

// DOS reads a path from a 128-byte buffer.
inline constexpr size_t kDosMaxPathChars = 127;

// A path taken apart and made absolute.
struct DosPathParts {
  uint8_t drive = 0;                   // 0 = A:
  std::vector<std::string> folders;    // from the root, in DOS form
  std::string leaf;                    // the last name; empty when the path names the root
  DosDevice device = DosDevice::none;  // the leaf is a device name
};

// Takes `path` apart relative to the current drive and the current folder of
// its drive. An embedded NUL ends the path (DOS reads it as ASCIIZ). Each
// name is cut to 8.3, as DOS does ("KORVANTAXY.TEXT" is KORVANTA.TEX); ".."
// at the root stays at the root. Returns 0, or the DOS code of the refusal:
// 15 for a drive letter that is not A-Z or not mapped, 3 for an empty path,
// a name with characters DOS forbids, a path longer than DOS takes or
// folders deeper than 63 characters. With `wildcards`, the leaf may hold
// "*" and "?" (a search pattern).
uint16_t parse_dos_path(const DosState& state, std::string_view path, DosPathParts& parts, bool wildcards = false);

// A DOS name in its canonical form: a-z upper-cased, the base cut to 8 and
// the extension to 3 characters, a trailing dot dropped. False for a name
// DOS refuses ("", ".", "A.B.C", "A*", "A B", control bytes).
bool normalize_dos_name(std::string_view name, std::string& out, bool wildcards = false);

// The DOS form of a host file name, when DOS can see it at all: UTF-8 of
// code page 437 characters making a valid 8.3 name with no truncation needed
// and no device name. "readme.txt" is README.TXT, "märz.txt" is M\x84RZ.TXT;
// "ReadMe.markdown", ".hidden", "nul.txt", a name that is not UTF-8 and one
// with a character code page 437 lacks ("€.txt") are invisible.
bool dos_name_of_host(std::string_view host_name, std::string& dos_name);

// The host file name a DOS name is created under: its UTF-8 form. For every
// name DOS can see, dos_name_of_host gives the DOS name back.
std::string host_name_of_dos(std::string_view dos_name);

// The device a name stands for (NUL, CON, AUX, PRN, COM1-4, LPT1-3, with or
// without an extension), or none.
DosDevice device_of_name(std::string_view dos_name);

// True when `dos_name` matches `pattern` as DOS's directory search does:
// both in 11-character name-and-extension form, "?" matching any character,
// "*" filling the rest of its part with "?".
bool dos_name_matches(std::string_view pattern, std::string_view dos_name);

// "C:\KORVANTA\FILE.TXT" for parts of C: with one folder and a leaf.
std::string dos_path_text(const DosPathParts& parts);

// The folders and the leaf joined by backslashes, without drive and root
// backslash: "KORVANTA\SUB".
std::string joined_folders(const DosPathParts& parts, bool with_leaf);

}  // namespace korvanta
