// Feeds random bytes to the page server's readers of what a client sends:
// the first byte chooses a request head (0) or a stream of WebSocket
// frames (any other). Neither may crash or read past its input; a head it
// takes must end within the input and the limit, a frame within the input
// and the length the server reads, and a frame it refuses must say why
// with a close code the server sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frontends/web/http_request.h"
#include "frontends/web/websocket_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    korvanta::HttpRequest request;
    std::size_t head_bytes = 0;
    if (korvanta::read_request_head(bytes, request, head_bytes) == korvanta::HeadStatus::complete) {
      if (head_bytes == 0 || head_bytes > bytes.size() || head_bytes > korvanta::kRequestHeadLimitBytes) std::abort();
      if (request.path.empty() || request.path.front() != '/') std::abort();
      korvanta::names_token(request.connection, "upgrade");
    }
    return 0;
  }
  for (;;) {
    korvanta::ClientFrame frame;
    std::size_t frame_bytes = 0;
    uint16_t code = 0;
    const korvanta::FrameStatus status = korvanta::read_client_frame(bytes, frame, frame_bytes, code);
    if (status == korvanta::FrameStatus::incomplete) return 0;
    if (status == korvanta::FrameStatus::bad) {
      if (code != korvanta::kCloseProtocolError && code != korvanta::kCloseTooBig) std::abort();
      return 0;
    }
    if (frame_bytes == 0 || frame_bytes > bytes.size() || frame.payload.size() > korvanta::kControlPayloadLimitBytes) {
      std::abort();
    }
    bytes.remove_prefix(frame_bytes);
  }
}
