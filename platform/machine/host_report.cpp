/*
 * Prints each report to stderr, after the process-wide name once one has been set.
 */
#include "platform/machine/host_report.h"

#include <cstdio>
#include <string>

namespace korvanta {
namespace {

std::string& report_name() {
  static std::string name;
  return name;
}

}  // namespace

void set_host_report_name(std::string_view name) { report_name() = name; }

void report_to_host(std::string_view line) {
  const std::string& name = report_name();
  if (name.empty()) {
    // The precision bounds the text, since a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  } else {
    std::fprintf(stderr, "%s: %.*s\n", name.c_str(), static_cast<int>(line.size()), line.data());
  }
}

}  // namespace korvanta
