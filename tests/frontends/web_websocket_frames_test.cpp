/*
 * Checks the WebSocket handshake and frame code byte for byte against hand-written wire data.
 * Client bytes go through read_client_frame, which answers complete, incomplete or bad and reports
 * through its last three arguments. Server frames are built and compared with their expected
 * headers. The tests share no state beyond a helper that turns numbers into a byte string.
 */
#include "frontends/web/websocket_frames.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanta {
namespace {

// Taking ints lets a list hold values above 0x7F without casts, and push_back keeps zero bytes, at
// which a plain C string would end.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text.push_back(static_cast<char>(value));
  return text;
}

// The examples of RFC 6455, sections 1.3 and 5.7.
TEST(WebSocketFrames, TheHandshakeAnswersTheProtocolsExampleKeyAndOnlyKeysOfSixteenBytes) {
  EXPECT_EQ(websocket_accept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_NE(websocket_handshake("dGhlIHNhbXBsZSBub25jZQ==")
                .find("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
            std::string::npos);
  EXPECT_TRUE(sound_websocket_key("dGhlIHNhbXBsZSBub25jZQ=="));
  // In turn: empty, 23 characters, 25 characters, 24 unpadded characters that decode to 18 bytes,
  // and a character outside the base64 alphabet.
  for (const char* key : {"", "dGhlIHNhbXBsZSBub25jZQ=", "dGhlIHNhbXBsZSBub25jZQ==x", "dGhlIHNhbXBsZSBub25jZQAA",
                          "dGhlIHNhbXBsZSBub25jZ*=="}) {
    EXPECT_FALSE(sound_websocket_key(key)) << key;
  }
}

TEST(WebSocketFrames, AMaskedFrameIsReadWholeAndUnmasked) {
  // 0x81 is the final bit plus opcode 1, 0x85 the mask bit plus length 5. Four mask bytes follow
  // and repeat over the payload: 0x7F ^ 0x37 is 'H', and the fifth byte uses 0x37 again, 0x58 ^
  // 0x37 being 'o'.
  const std::string hello = bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58});
  ClientFrame frame;
  std::size_t frame_bytes = 0;
  uint16_t code = 0;
  // The trailing "next" must stay out of both the payload and frame_bytes, which tells where the
  // following frame starts.
  ASSERT_EQ(read_client_frame(hello + "next", frame, frame_bytes, code), FrameStatus::complete);
  EXPECT_EQ(frame.opcode, static_cast<uint8_t>(WebSocketOpcode::text));
  EXPECT_TRUE(frame.final);
  EXPECT_EQ(frame.payload, "Hello");
  EXPECT_EQ(frame_bytes, hello.size());
  for (std::size_t cut = 0; cut < hello.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(read_client_frame(hello.substr(0, cut), frame, frame_bytes, code), FrameStatus::incomplete);
  }
}

struct BadFrameCase {
  const char* what;
  std::string bytes;
  uint16_t code;
};

TEST(WebSocketFrames, FramesAClientMayNotSendAreRefusedBeforeTheirPayload) {
  // Most cases stop short of a payload, so the reader has to answer bad from the header instead of
  // asking for more. 0xFE is the mask bit plus 126, which announces a 16-bit length.
  const BadFrameCase cases[] = {
      {"unmasked (the protocol's own example)", bytes({0x81, 0x05}) + "Hello", kCloseProtocolError},
      {"unmasked, told by its second byte alone", bytes({0x81, 0x05}), kCloseProtocolError},
      {"a reserved bit", bytes({0xC1, 0x80, 0, 0, 0, 0}), kCloseProtocolError},
      {"an unknown opcode", bytes({0x83, 0x80, 0, 0, 0, 0}), kCloseProtocolError},
      {"a fragmented ping", bytes({0x09, 0x80, 0, 0, 0, 0}), kCloseProtocolError},
      {"126 bytes", bytes({0x81, 0xFE, 0x00, 126}), kCloseTooBig},
      {"a 64-bit length", bytes({0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}), kCloseTooBig},
  };
  for (const BadFrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClientFrame frame;
    std::size_t frame_bytes = 0;
    uint16_t code = 0;
    EXPECT_EQ(read_client_frame(c.bytes, frame, frame_bytes, code), FrameStatus::bad);
    EXPECT_EQ(code, c.code);
  }
}

TEST(WebSocketFrames, TheServersFramesSayTheirLengthInTheShortestForm) {
  struct LengthCase {
    std::size_t length;
    std::string header;
  };
  // Lengths sit on both sides of each change of form: 125 is the last to fit the second byte, 126
  // and 127 there announce two or eight length bytes, high byte first.
  const LengthCase cases[] = {
      {0, bytes({0x82, 0})},
      {125, bytes({0x82, 125})},
      {126, bytes({0x82, 126, 0, 126})},
      {65535, bytes({0x82, 126, 0xFF, 0xFF})},
      {65536, bytes({0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0})},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string frame = server_frame(WebSocketOpcode::binary, std::string(c.length, 'x'));
    EXPECT_EQ(frame.substr(0, c.header.size()), c.header);
    EXPECT_EQ(frame.size(), c.header.size() + c.length);
  }
  // 0x03F1 is 1009, the close code, sent high byte first as the whole two-byte payload.
  EXPECT_EQ(server_frame(WebSocketOpcode::close, close_payload(kCloseTooBig)), bytes({0x88, 2, 0x03, 0xF1}));
}

}  // namespace
}  // namespace korvanta
