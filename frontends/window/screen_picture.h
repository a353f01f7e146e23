// The window's picture of the machine's screen: the text mode painted as
// 640x400 in the PC's font, blinking as a VGA blinks, or the 640x480
// 16-colour mode, kept from frame to frame and painted again only where
// the screen or the blink phase changed. No SDL here.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "frontends/glyphs/code_page_font.h"
#include "frontends/glyphs/screen_painter.h"
#include "frontends/screen/graphics_frame.h"
#include "frontends/window/text_damage.h"
#include "platform/machine/screen_snapshot.h"

namespace korvanta {

// The longest the picture goes on from the screen's write count alone,
// without a copy of the whole screen compared with the one shown.
inline constexpr std::chrono::seconds kWholeScreenLook{1};

class ScreenPicture {
 public:
  using Clock = std::chrono::steady_clock;

  // The blink phases count from `started`.
  ScreenPicture(const CodePageFont& font, Clock::time_point started) : font_(font), started_(started) {}

  // Paints what of `machine`'s screen looks different at `now` from the
  // picture as it stands and returns where; empty when nothing does.
  PixelArea update(const Machine& machine, Clock::time_point now);
  // The next blink edge after `now` that changes the picture; none while
  // nothing blinks (the graphics mode, a hidden cursor and no blinking
  // characters).
  std::optional<Clock::time_point> next_blink_edge(Clock::time_point now) const;
  const ScreenImage& image() const { return image_; }
  // The video mode of the screen the picture was last made from.
  uint8_t mode() const { return screen_copy_->mode; }

 private:
  enum class Shows : uint8_t { kNothing, kText, kGraphics };
  // What of the text frame shown blinks.
  struct Blinking {
    bool cursor = false;
    bool characters = false;
  };

  PixelArea update_text(BlinkPhase phase);
  PixelArea update_blink(BlinkPhase phase);

  const CodePageFont& font_;
  const Clock::time_point started_;
  ScreenImage image_;
  Shows shows_ = Shows::kNothing;
  TextFrame text_shown_;
  TextFrameSource text_source_;  // what text_shown_ was made from
  BlinkPhase phase_shown_;
  Blinking blinking_;
  GraphicsWatch graphics_watch_;
  std::unique_ptr<ScreenSnapshot> screen_copy_ = std::make_unique<ScreenSnapshot>();
  ScreenReader screen_reader_;
  Clock::time_point last_look_{};  // the last copy of the whole screen
};

}  // namespace korvanta
