/*
 * Loads the civetweb library at run time and fills one table of function pointers, shared by the
 * whole process. The first call does the work and its outcome is final: later calls return the
 * same table or the same error without trying again.
 */
#include "frontends/web/civetweb_calls.h"

#include <dlfcn.h>

#include <mutex>

namespace korvanta {
namespace {

// Looks up one symbol and casts it to the type of the table's field. Only the first name not found
// is recorded, so the error names a single call.
template <typename Call>
bool find(void* library, const char* name, Call& call, std::string& missing) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  if (call == nullptr && missing.empty()) missing = name;
  return call != nullptr;
}

}  // namespace

const CivetwebCalls* civetweb_calls(std::string& error) {
  static std::once_flag once;
  static CivetwebCalls calls{};
  static std::string failure;
  std::call_once(once, [] {
    // The handle is not closed after success, because the table's pointers lead into the library.
    void* library = dlopen(kCivetwebLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      failure = std::string("the web frontend needs ") + kCivetwebLibrary + " (Debian: libcivetweb1): " + dlerror();
      return;
    }
    std::string missing;
    find(library, "mg_init_library", calls.init_library, missing);
    find(library, "mg_start", calls.start, missing);
    find(library, "mg_stop", calls.stop, missing);
    find(library, "mg_get_server_ports", calls.get_server_ports, missing);
    find(library, "mg_set_request_handler", calls.set_request_handler, missing);
    find(library, "mg_set_websocket_handler", calls.set_websocket_handler, missing);
    find(library, "mg_get_request_info", calls.get_request_info, missing);
    find(library, "mg_get_header", calls.get_header, missing);
    find(library, "mg_send_http_error", calls.send_http_error, missing);
    find(library, "mg_send_http_ok", calls.send_http_ok, missing);
    find(library, "mg_write", calls.write, missing);
    find(library, "mg_websocket_write", calls.websocket_write, missing);
    if (!missing.empty()) failure = std::string(kCivetwebLibrary) + " lacks " + missing;
  });
  // Runs on each call, so every caller gets the error text, not just the one that loaded.
  if (!failure.empty()) {
    error = failure;
    return nullptr;
  }
  return &calls;
}

}  // namespace korvanta
