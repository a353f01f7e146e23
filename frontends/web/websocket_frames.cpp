/*
 * Turns bytes into WebSocket frames and back, and builds the reply that opens a WebSocket. The
 * opening reply hashes the client's key with a fixed suffix and encodes the digest as text. After
 * that, incoming bytes are parsed one frame at a time, while outgoing payloads get a header in
 * front. No state is kept between calls, so the caller holds the buffer and drops the bytes a
 * finished frame used.
 */
#include "frontends/web/websocket_frames.h"

#include <algorithm>
#include <array>
#include <bit>

namespace korvanta {
namespace {

constexpr std::string_view kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr uint8_t kFinalBit = 0x80;
constexpr uint8_t kReservedBits = 0x70;
constexpr uint8_t kMaskBit = 0x80;

// Continuation, text and binary are 0 to 2; close, ping and pong are 8 to 10. The rest are
// reserved.
bool known_opcode(uint8_t opcode) { return opcode <= 2 || (opcode >= 8 && opcode <= 10); }

// SHA-1 (FIPS 180-4), which the handshake asks for; nothing else here hashes.
std::array<uint8_t, 20> sha1(std::string_view text) {
  std::array<uint32_t, 5> h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string message(text);
  // Padding leaves eight bytes for the bit count in the last 64-byte chunk. A 24-character key
  // plus the 36-character suffix is 60 bytes: the marker makes 61, zeros fill to 120 and the count
  // ends at 128, so two chunks are hashed.
  message.push_back(static_cast<char>(0x80));
  while (message.size() % 64 != 56) message.push_back('\0');
  const uint64_t bits = static_cast<uint64_t>(text.size()) * 8;
  for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<char>(bits >> shift));
  for (std::size_t chunk = 0; chunk < message.size(); chunk += 64) {
    std::array<uint32_t, 80> w{};
    for (int i = 0; i < 16; ++i) {
      for (int b = 0; b < 4; ++b) {
        // The cast stops a byte above 0x7F from sign-extending where char is signed, which would
        // overwrite the bytes already shifted in.
        w[i] = w[i] << 8 | static_cast<uint8_t>(message[chunk + static_cast<std::size_t>(i * 4 + b)]);
      }
    }
    for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f = 0, k = 0;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = std::rotl(b, 30);
      b = a;
      a = next;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<uint8_t, 20> digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

// Missing bytes of the last group count as zero and show as '='. A 20-byte digest gives seven
// groups, 28 characters with one '=' at the end.
template <std::size_t N>
std::string base64(const std::array<uint8_t, N>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < N; i += 3) {
    const uint32_t group =
        static_cast<uint32_t>(bytes[i]) << 16 | (i + 1 < N ? bytes[i + 1] << 8 : 0) | (i + 2 < N ? bytes[i + 2] : 0);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += i + 1 < N ? kAlphabet[group >> 6 & 63] : '=';
    text += i + 2 < N ? kAlphabet[group & 63] : '=';
  }
  return text;
}

}  // namespace

// On incomplete nothing is consumed, so the next call parses again from the first byte with more
// data behind it. `frame` and `frame_bytes` are set only on complete; `close_code` has meaning
// only on bad.
FrameStatus read_client_frame(std::string_view bytes, ClientFrame& frame, std::size_t& frame_bytes,
                              uint16_t& close_code) {
  close_code = kCloseProtocolError;
  if (bytes.size() < 2) return FrameStatus::incomplete;
  const auto first = static_cast<uint8_t>(bytes[0]);
  const auto second = static_cast<uint8_t>(bytes[1]);
  const uint8_t opcode = first & 0x0F;
  const bool final = (first & kFinalBit) != 0;
  // The handshake agrees to no extension, so a reserved bit has no meaning here, and a client must
  // mask each frame it sends.
  if ((first & kReservedBits) != 0 || !known_opcode(opcode) || (second & kMaskBit) == 0) return FrameStatus::bad;
  // Control frames may not be split.
  if (opcode >= static_cast<uint8_t>(WebSocketOpcode::close) && !final) return FrameStatus::bad;
  std::size_t header = 2;
  uint64_t length = second & 0x7F;
  const std::size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
  if (extended != 0) {
    if (bytes.size() < 2 + extended) return FrameStatus::incomplete;
    length = 0;
    for (std::size_t i = 0; i < extended; ++i) length = length << 8 | static_cast<uint8_t>(bytes[2 + i]);
    header += extended;
  }
  if (length > kControlPayloadLimitBytes) {
    close_code = kCloseTooBig;
    return FrameStatus::bad;
  }
  header += 4;
  if (bytes.size() < header + length) return FrameStatus::incomplete;
  const std::string_view mask = bytes.substr(header - 4, 4);
  frame.opcode = opcode;
  frame.final = final;
  frame.payload.assign(bytes.substr(header, length));
  for (std::size_t i = 0; i < frame.payload.size(); ++i) frame.payload[i] ^= mask[i % 4];
  frame_bytes = header + length;
  return FrameStatus::complete;
}

// The length takes the shortest form that fits: 300 bytes are written as 126, 0x01, 0x2C. The mask
// bit stays clear, as frames from a server must be unmasked.
std::string server_frame(WebSocketOpcode opcode, std::string_view payload) {
  std::string frame;
  frame.reserve(payload.size() + 10);
  frame.push_back(static_cast<char>(kFinalBit | static_cast<uint8_t>(opcode)));
  const uint64_t length = payload.size();
  if (length < 126) {
    frame.push_back(static_cast<char>(length));
  } else if (length <= 0xFFFF) {
    frame.push_back(126);
    frame.push_back(static_cast<char>(length >> 8));
    frame.push_back(static_cast<char>(length));
  } else {
    frame.push_back(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(length >> shift));
  }
  frame.append(payload);
  return frame;
}

// High byte first: 1000 becomes 0x03 0xE8.
std::string close_payload(uint16_t code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

std::string websocket_accept(std::string_view client_key) {
  return base64(sha1(std::string(client_key) + std::string(kHandshakeGuid)));
}

// Base64 of the 16-byte nonce a client must send has this form: 22 characters, then "==". The key
// is checked without decoding it.
bool sound_websocket_key(std::string_view client_key) {
  if (client_key.size() != 24 || !client_key.ends_with("==")) return false;
  return std::all_of(client_key.begin(), client_key.end() - 2, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  });
}

std::string websocket_handshake(std::string_view client_key) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         websocket_accept(client_key) + "\r\n\r\n";
}

}  // namespace korvanta
