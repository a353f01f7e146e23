// civetweb, loaded when the web frontend starts rather than when a program
// starts: every program of a session links the frontends, but only the
// leading process of a web session serves a page, so the others (the
// interpreter's children, a started program) never map the library.
#pragma once

#include <civetweb.h>

#include <string>

namespace korvanta {

// Debian's libcivetweb1.
inline constexpr const char* kCivetwebLibrary = "libcivetweb.so.1";

struct CivetwebCalls {
  decltype(&mg_init_library) init_library;
  decltype(&mg_start) start;
  decltype(&mg_stop) stop;
  decltype(&mg_get_server_ports) get_server_ports;
  decltype(&mg_set_request_handler) set_request_handler;
  decltype(&mg_set_websocket_handler) set_websocket_handler;
  decltype(&mg_get_request_info) get_request_info;
  decltype(&mg_get_header) get_header;
  decltype(&mg_send_http_error) send_http_error;
  decltype(&mg_send_http_ok) send_http_ok;
  decltype(&mg_write) write;
  decltype(&mg_websocket_write) websocket_write;
};

// The library's calls, loaded on the first call and kept; null with
// `error` set (one plain line) when the library or a call is missing.
const CivetwebCalls* civetweb_calls(std::string& error);

}  // namespace korvanta
