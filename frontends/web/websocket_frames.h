// WebSocket frames (RFC 6455) as the page's server needs them: it reads
// the page's frames, which a client must mask and which here are short,
// and writes its own unmasked. No extension is agreed, so a reserved bit
// set is a fault, as is an unmasked frame, a fragmented or long control
// frame and a frame longer than the server takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvanta {

enum class WebSocketOpcode : uint8_t { continuation = 0, text = 1, binary = 2, close = 8, ping = 9, pong = 10 };

// The longest payload a control frame may carry, and the longest the
// server reads of any frame: the page's messages are shorter.
inline constexpr std::size_t kControlPayloadLimitBytes = 125;

// The close codes the server sends.
inline constexpr uint16_t kCloseNormal = 1000;
inline constexpr uint16_t kCloseGoingAway = 1001;
inline constexpr uint16_t kCloseProtocolError = 1002;
inline constexpr uint16_t kCloseUnacceptable = 1003;
inline constexpr uint16_t kClosePolicy = 1008;
inline constexpr uint16_t kCloseTooBig = 1009;

struct ClientFrame {
  uint8_t opcode = 0;  // a WebSocketOpcode's value, or an unknown one
  bool final = false;
  std::string payload;  // unmasked
};

enum class FrameStatus { incomplete, complete, bad };

// Reads one client frame from the start of `bytes`. Complete fills `frame`
// and `frame_bytes` (its length); bad sets `close_code` to the code the
// connection closes with: 1002 for a broken frame, 1009 for one longer
// than kControlPayloadLimitBytes (known before its payload is read).
FrameStatus read_client_frame(std::string_view bytes, ClientFrame& frame, std::size_t& frame_bytes,
                              uint16_t& close_code);

// One whole, unmasked frame of the server.
std::string server_frame(WebSocketOpcode opcode, std::string_view payload);
// A close frame's payload: the code, big-endian.
std::string close_payload(uint16_t code);

// Sec-WebSocket-Accept for the client's Sec-WebSocket-Key: the base64 of
// the SHA-1 of the key and the protocol's fixed GUID.
std::string websocket_accept(std::string_view client_key);
// True for a key a client may send: 16 bytes in base64, 22 digits and "==".
bool sound_websocket_key(std::string_view client_key);
// The answer that opens the WebSocket (101 Switching Protocols).
std::string websocket_handshake(std::string_view client_key);

}  // namespace korvanta
