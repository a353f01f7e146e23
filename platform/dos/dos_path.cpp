/*
 * Takes DOS path text apart into a drive, folders and a leaf, and turns single names from host to
 * DOS form and back, all without asking the host file system. parse_dos_path builds a stack of
 * names: first those of the drive's current folder, where the path is relative, then one per
 * component, each put in 8.3 form by normalize_dos_name, with ".." taking one off. The name left
 * on top becomes the leaf. The drive table and the current drive are read from DosState and never
 * changed here.
 */
#include "platform/dos/dos_path.h"

#include <array>

#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "platform/dos/dos_codes.h"

namespace korvanta {
namespace {

constexpr size_t kBaseChars = 8;
constexpr size_t kExtensionChars = 3;

// Characters DOS refuses in a name: controls, blank and the separators and
// punctuation its command line and FCBs give a meaning.
bool forbidden(char c, bool wildcards) {
  // Without the cast, code page 437 bytes from 80h up would be negative where char is signed, and
  // would be refused as control characters.
  auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) return true;
  if (c == '*' || c == '?') return !wildcards;
  // The dot is in this list, but normalize_dos_name doesn't ask about dots: it has already made
  // sure that there is at most one.
  constexpr std::string_view kForbidden = " \"+,./:;<=>[\\]|";
  return kForbidden.find(c) != std::string_view::npos;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The 11-byte name-and-extension form of a directory entry or a pattern.
std::array<char, 11> fcb_form(std::string_view name) {
  std::array<char, 11> out;
  out.fill(' ');
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  auto fill = [&out](std::string_view part, size_t start, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[start + j] = '?';
        return;
      }
      out[start + i] = part[i];
    }
  };
  fill(base, 0, kBaseChars);
  fill(extension, kBaseChars, kExtensionChars);
  return out;
}

}  // namespace

bool normalize_dos_name(std::string_view name, std::string& out, bool wildcards) {
  // `name` must not point into `out`, which is emptied before `name` is read.
  out.clear();
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || extension.find('.') != std::string_view::npos) return false;
  // The whole name is checked, also what the cut to 8.3 drops: "KORVANTA+" is refused although its
  // first eight characters are good.
  for (char c : name) {
    if (c != '.' && forbidden(c, wildcards)) return false;
  }
  for (size_t i = 0; i < base.size() && i < kBaseChars; ++i) out += to_upper_ascii(base[i]);
  if (!extension.empty()) {
    out += '.';
    for (size_t i = 0; i < extension.size() && i < kExtensionChars; ++i) out += to_upper_ascii(extension[i]);
  }
  return true;
}

bool dos_name_of_host(std::string_view host_name, std::string& dos_name) {
  // Host names are UTF-8; DOS sees their code page 437 bytes, and nothing of
  // a name that has none.
  std::string bytes;
  if (!utf8_name_to_cp437(host_name, bytes)) return false;
  auto dot = bytes.find('.');
  size_t base_chars = dot == std::string::npos ? bytes.size() : dot;
  size_t extension_chars = dot == std::string::npos ? 0 : bytes.size() - dot - 1;
  // Normalizing would cut a long name silently and show the file under a name that isn't its own,
  // so the length is checked first. It counts code page 437 bytes: "märz" has four, though five in
  // UTF-8.
  if (base_chars > kBaseChars || extension_chars > kExtensionChars) return false;
  // Normalizing would drop the dot, and the file would pass for the host file "name".
  if (dot != std::string::npos && extension_chars == 0) return false;  // "name."
  if (!normalize_dos_name(bytes, dos_name)) return false;
  return device_of_name(dos_name) == DosDevice::none;
}

std::string host_name_of_dos(std::string_view dos_name) { return cp437_name_to_utf8(dos_name); }

DosDevice device_of_name(std::string_view dos_name) {
  std::string_view base = dos_name.substr(0, dos_name.find('.'));
  struct Device {
    std::string_view name;
    DosDevice device;
  };
  static constexpr Device kDevices[] = {
      {"NUL", DosDevice::nul},      {"CON", DosDevice::console},  {"AUX", DosDevice::aux},
      {"PRN", DosDevice::printer},  {"COM1", DosDevice::aux},     {"COM2", DosDevice::aux},
      {"COM3", DosDevice::aux},     {"COM4", DosDevice::aux},     {"LPT1", DosDevice::printer},
      {"LPT2", DosDevice::printer}, {"LPT3", DosDevice::printer},
  };
  for (const auto& device : kDevices) {
    // The whole base must be equal, so "CONFIG.SYS" is not CON, while "con.txt" is.
    if (device.name.size() != base.size()) continue;
    bool same = true;
    for (size_t i = 0; i < base.size() && same; ++i) same = to_upper_ascii(base[i]) == device.name[i];
    if (same) return device.device;
  }
  return DosDevice::none;
}

bool dos_name_matches(std::string_view pattern, std::string_view dos_name) {
  auto want = fcb_form(pattern);
  auto have = fcb_form(dos_name);
  for (size_t i = 0; i < want.size(); ++i) {
    // Short parts are padded with blanks, which "?" matches too: "A?.TXT" finds A.TXT. Letters are
    // compared as they stand, so both names must already be in upper case.
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

uint16_t parse_dos_path(const DosState& state, std::string_view path, DosPathParts& parts, bool wildcards) {
  parts = DosPathParts{};
  path = path.substr(0, path.find('\0'));
  if (path.empty() || path.size() > kDosMaxPathChars) return dos_code::kPathNotFound;

  parts.drive = state.current_drive;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = to_upper_ascii(path[0]);
    if (letter < 'A' || letter > 'Z') return dos_code::kInvalidDrive;
    parts.drive = static_cast<uint8_t>(letter - 'A');
    path.remove_prefix(2);
  }
  // The range test must come first, as it guards the index into the drive table.
  if (parts.drive >= kDriveCount || state.drives[parts.drive].kind == DriveKind::unmapped) {
    return dos_code::kInvalidDrive;
  }

  std::vector<std::string>& names = parts.folders;
  // With KORVANTA\SUB current on C:, "C:FILE.TXT" gives the folders KORVANTA and SUB and the leaf
  // FILE.TXT, and "C:" alone gives the leaf SUB. "C:\FILE.TXT" starts at the root.
  if (path.empty() || !is_separator(path.front())) {
    // Relative: start in the drive's current folder, kept in DOS form.
    std::string_view current = state.drives[parts.drive].current_folder;
    while (!current.empty()) {
      auto cut = current.find('\\');
      names.emplace_back(current.substr(0, cut));
      current = cut == std::string_view::npos ? std::string_view{} : current.substr(cut + 1);
    }
  }
  while (!path.empty()) {
    size_t end = 0;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view component = path.substr(0, end);
    path.remove_prefix(end < path.size() ? end + 1 : end);
    // One closing separator has been taken off by now, so the last name in "SUB\" still counts as
    // final.
    bool final = path.empty();
    // Empty components come from a leading or a doubled separator. The dot names must be caught
    // before normalize_dos_name, which refuses them for their empty base.
    if (component.empty() || component == ".") {
      continue;
    }
    if (component == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    std::string name;
    if (!normalize_dos_name(component, name, wildcards && final)) return dos_code::kPathNotFound;
    names.push_back(std::move(name));
  }
  if (!names.empty()) {
    parts.leaf = std::move(names.back());
    names.pop_back();
  }
  // Measured after ".." has been applied and without the leaf, so only the folders that remain
  // count.
  if (joined_folders(parts, false).size() > kDosFolderChars) return dos_code::kPathNotFound;
  // A device name is the device wherever the path ends on it, also when
  // "." components follow ("CON\.") or ".." leads back to it ("NUL\X\.."):
  // no file or folder can take its name, as the folder listings never show
  // one that has it.
  parts.device = device_of_name(parts.leaf);
  return dos_code::kOk;
}

std::string joined_folders(const DosPathParts& parts, bool with_leaf) {
  std::string out;
  for (const auto& folder : parts.folders) {
    if (!out.empty()) out += '\\';
    out += folder;
  }
  if (with_leaf && !parts.leaf.empty()) {
    if (!out.empty()) out += '\\';
    out += parts.leaf;
  }
  return out;
}

std::string dos_path_text(const DosPathParts& parts) {
  std::string out;
  out += static_cast<char>('A' + parts.drive);
  out += ":\\";
  out += joined_folders(parts, true);
  return out;
}

}  // namespace korvanta
