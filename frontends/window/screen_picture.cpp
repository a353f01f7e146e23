#include "frontends/window/screen_picture.h"

#include <algorithm>

#include "platform/bios/video.h"

namespace korvanta {
namespace {

using Clock = ScreenPicture::Clock;

constexpr auto kCursorBlinkEdges = kBlinkFrame * (kCursorBlinkFrames / 2);
constexpr auto kCharacterBlinkEdges = kBlinkFrame * (kCharacterBlinkFrames / 2);

// The first edge of a blink of `period` after `now`, counted from `start`.
Clock::time_point next_edge(Clock::time_point start, Clock::time_point now, std::chrono::nanoseconds period) {
  return start + (std::chrono::duration_cast<std::chrono::nanoseconds>(now - start) / period + 1) * period;
}

}  // namespace

PixelArea ScreenPicture::update(const Machine& machine, Clock::time_point now) {
  const BlinkPhase phase = blink_phase_at(now - started_);
  // The copy shown is the screen still when no write began since it was
  // taken: then only a blink can change the picture, and the look costs
  // one load instead of a copy and a comparison. At least once a
  // kWholeScreenLook the screen is copied and compared all the same, for
  // stores into it that bypassed the screen's writes.
  if (shows_ != Shows::kNothing && now - last_look_ < kWholeScreenLook &&
      ScreenReader::unwritten_since(machine, *screen_copy_)) {
    return shows_ == Shows::kText ? update_blink(phase) : PixelArea{};
  }
  last_look_ = now;
  // One consistent copy of the screen, never half of a program's write.
  screen_reader_.take(machine, *screen_copy_);
  if (screen_copy_->mode == kVideoModeVga640x480) {
    const bool changed = graphics_watch_.changed(screen_copy_->vga);
    if (shows_ == Shows::kGraphics && !changed) return {};
    paint_graphics(screen_copy_->vga, image_);
    shows_ = Shows::kGraphics;
    return {0, 0, image_.width, image_.height};
  }
  // A screen nobody wrote: the frame is the one shown.
  if (shows_ == Shows::kText && text_source_.same_as(*screen_copy_)) return update_blink(phase);
  return update_text(phase);
}

// The text frame of the screen copy, painted where it differs from the
// one shown (all of it after the graphics mode or at the start).
PixelArea ScreenPicture::update_text(BlinkPhase phase) {
  text_source_.keep(*screen_copy_);
  TextFrame frame = capture_text_frame(*screen_copy_);
  PixelArea changed;
  if (shows_ != Shows::kText) {
    paint_text(frame, font_, phase, image_);
    changed = {0, 0, image_.width, image_.height};
  } else {
    const TextDamage damage = text_damage(text_shown_, phase_shown_, frame, phase);
    paint_text_damage(frame, font_, phase, damage, image_);
    changed = damage.bounds();
  }
  blinking_.cursor = frame.screen.cursor_visible && frame.cursor.first <= frame.cursor.last;
  blinking_.characters = std::any_of(frame.screen.cells.begin(), frame.screen.cells.end(),
                                     [](const ShownCell& cell) { return cell.blink; });
  text_shown_ = std::move(frame);
  phase_shown_ = phase;
  shows_ = Shows::kText;
  return changed;
}

// The text frame shown at `phase`: the cursor's cell when it blinks on or
// off, the blinking cells when the character phase turns.
PixelArea ScreenPicture::update_blink(BlinkPhase phase) {
  const TextDamage damage = blink_damage(text_shown_, phase_shown_, phase);
  paint_text_damage(text_shown_, font_, phase, damage, image_);
  phase_shown_ = phase;
  return damage.bounds();
}

std::optional<Clock::time_point> ScreenPicture::next_blink_edge(Clock::time_point now) const {
  if (shows_ != Shows::kText || (!blinking_.cursor && !blinking_.characters)) return std::nullopt;
  Clock::time_point at = Clock::time_point::max();
  if (blinking_.cursor) at = std::min(at, next_edge(started_, now, kCursorBlinkEdges));
  if (blinking_.characters) at = std::min(at, next_edge(started_, now, kCharacterBlinkEdges));
  return at;
}

}  // namespace korvanta
