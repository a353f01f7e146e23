// The cursor's blink done by the X server: the cursor's cell in both
// phases as two server pixmaps, queued through the Present extension for
// the blink edges of the next few seconds, so that the window's thread
// sleeps through them and wakes only to extend the queue (or for a
// change). The edges are the window's own (started + k * period, as
// blink_phase_at has them); the server's (time, frame count) samples map
// each to the first frame count that comes at or after it.
//
// A change of what the cell shows replaces every present still to come:
// the server puts a later present for the same window and frame count in
// place of one queued, so each is sent again with the same frame count
// and the new pixmaps (or, where nothing blinks any more, with a pixel
// that lands outside the window and so shows nothing).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "frontends/window/text_damage.h"
#include "frontends/window/x11_present.h"

namespace korvanta {

// How far ahead edges are queued; the queue is extended once less than
// half of it is left.
inline constexpr std::chrono::seconds kServerBlinkAhead{3};
// How long an edge's present stays queued, and replaced at each change,
// after the edge's time.
inline constexpr std::chrono::seconds kServerBlinkKeptPast{1};

// A cell of the window as it shows with the cursor and without, in window
// pixels (0x00RRGGBB, row by row).
struct CursorCellLook {
  CellPlace cell;   // which cell of the text screen
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> shown;
  std::vector<uint32_t> hidden;
  bool operator==(const CursorCellLook&) const = default;
};

class ServerBlink {
 public:
  using Clock = std::chrono::steady_clock;

  // Edge k comes at `started` + k * `edge_period`; the cursor shows after
  // the even ones.
  ServerBlink(std::unique_ptr<X11Present> present, Clock::time_point started, Clock::duration edge_period);
  ~ServerBlink();
  ServerBlink(const ServerBlink&) = delete;
  ServerBlink& operator=(const ServerBlink&) = delete;

  // Takes in the server's samples; called at each wake-up of the thread.
  void read_samples();
  // Whether the server's frame clock is known; the first call starts
  // learning it (about half a second).
  bool clock_known();

  // Blinks `look` up to kServerBlinkAhead from `now`: queues what is
  // missing, and replaces what is queued when the look differs from the
  // one queued.
  void blink(const CursorCellLook& look, Clock::time_point now);
  // Nothing blinks any more: every present still to come is replaced by
  // one that shows nothing.
  void stop(Clock::time_point now);
  // The cells the blink left (the cursor moved on, or stopped blinking)
  // that the window must send once more now, as the frame count after the
  // change has come: a present whose frame count came just before the
  // change may be carried out by a busy server after its replacement was
  // sent, as the server puts a present for a frame count already past in
  // the next frame's place and so replaces only those still to come, and
  // would then leave the cursor where it no longer is.
  std::vector<CellPlace> take_left_cells();
  // Whether left cells wait for the server's answer.
  bool awaits_left_cells() const { return !left_cells_.empty() && !left_due_; }
  // Whether presents are queued for edges after `now`.
  bool pending(Clock::time_point now) const;

  // Whether the server blinks the cursor beyond `now`, so that the thread
  // needs no wake-up for the edges.
  bool covering(Clock::time_point now) const;
  // When the queue needs extending (only while covering).
  Clock::time_point refill_at() const;
  // The window is gone; nothing more is sent.
  void forget_window() { present_->forget_window(); }

 private:
  struct Queued {
    int64_t edge = 0;
    uint64_t msc = 0;
  };
  // kUnusable: the counts came at no display's rate; nothing is queued.
  enum class Learning { kNot, kAskedNow, kAskedPair, kKnown, kUnusable };

  Clock::time_point edge_time(int64_t edge) const { return started_ + edge * period_; }
  int64_t edge_at(Clock::time_point now) const;
  uint64_t msc_at(Clock::time_point at) const;
  void drop_past(Clock::time_point now);
  void replace_pixmaps(uint32_t shown, uint32_t hidden);
  void present_edge(const Queued& queued);
  void leave_cell(Clock::time_point now);

  std::unique_ptr<X11Present> present_;
  const Clock::time_point started_;
  const Clock::duration period_;

  Learning learning_ = Learning::kNot;
  MscSample pair_[2];
  bool pair_got_[2] = {false, false};
  // The frame clock: a sample taken when a frame count came, and the
  // frame period in microseconds.
  MscSample anchor_;
  double frame_us_ = 0;
  Clock::time_point last_refined_{};

  CursorCellLook look_;
  uint32_t shown_pixmap_ = 0;
  uint32_t hidden_pixmap_ = 0;
  uint32_t nothing_pixmap_ = 0;
  std::deque<Queued> queued_;

  // Cells left, sent again by the window once the server has reported
  // `left_after_msc_`.
  std::vector<CellPlace> left_cells_;
  uint64_t left_after_msc_ = 0;
  bool left_due_ = false;
};

}  // namespace korvanta
