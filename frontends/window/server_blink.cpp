#include "frontends/window/server_blink.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvanta {
namespace {

constexpr uint32_t kSerialNow = 1;
constexpr uint32_t kSerialPairFirst = 2;   // and kSerialPairFirst + 1
constexpr uint32_t kSerialRefine = 4;
constexpr uint32_t kSerialLeft = 5;
// The frame count reported after a cell was left: past the one that may
// still be carried out late.
constexpr uint64_t kLeftAfterFrames = 2;
// The two frame counts the period is learnt from lie this far apart: a
// sample's time may be late by a millisecond or so.
constexpr uint64_t kPairFirstAhead = 2;
constexpr uint64_t kPairSpan = 30;
// A sample taken at once (the current frame count) is not taken at its
// start, so it refines the period only over a span long enough to make
// that small.
constexpr uint64_t kRefineSpanFrames = 240;
constexpr auto kRefineEvery = std::chrono::seconds(1);
// Frame periods a display can have (1000 Hz to 20 Hz). Outside them the
// counts are not a display's frames (a server counts an unseen window's
// frames once a second): the thread blinks the cursor itself instead.
constexpr double kShortestFrameUs = 1'000;
constexpr double kLongestFrameUs = 50'000;

bool display_frame_period(double frame_us) { return frame_us >= kShortestFrameUs && frame_us <= kLongestFrameUs; }

uint64_t monotonic_us(std::chrono::steady_clock::time_point at) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count());
}

}  // namespace

ServerBlink::ServerBlink(std::unique_ptr<X11Present> present, Clock::time_point started, Clock::duration edge_period)
    : present_(std::move(present)), started_(started), period_(edge_period) {}

ServerBlink::~ServerBlink() {
  present_->free_pixmap(shown_pixmap_);
  present_->free_pixmap(hidden_pixmap_);
  present_->free_pixmap(nothing_pixmap_);
}

void ServerBlink::read_samples() {
  for (const MscSample& sample : present_->read_samples()) {
    if (sample.serial == kSerialNow && learning_ == Learning::kAskedNow) {
      present_->ask_sample(kSerialPairFirst, sample.msc + kPairFirstAhead, true);
      present_->ask_sample(kSerialPairFirst + 1, sample.msc + kPairFirstAhead + kPairSpan, true);
      present_->flush();
      learning_ = Learning::kAskedPair;
    } else if (learning_ == Learning::kAskedPair && sample.serial >= kSerialPairFirst &&
               sample.serial <= kSerialPairFirst + 1) {
      const int which = static_cast<int>(sample.serial - kSerialPairFirst);
      pair_[which] = sample;
      pair_got_[which] = true;
      if (pair_got_[0] && pair_got_[1] && pair_[1].msc > pair_[0].msc) {
        frame_us_ = static_cast<double>(pair_[1].ust_us - pair_[0].ust_us) / static_cast<double>(pair_[1].msc - pair_[0].msc);
        anchor_ = pair_[1];
        present_->stop_listening();
        present_->flush();
        learning_ = display_frame_period(frame_us_) ? Learning::kKnown : Learning::kUnusable;
      }
    } else if (sample.serial == kSerialRefine && learning_ == Learning::kKnown && sample.msc > anchor_.msc &&
               sample.msc - anchor_.msc >= kRefineSpanFrames && sample.ust_us > anchor_.ust_us) {
      const double frame_us =
          static_cast<double>(sample.ust_us - anchor_.ust_us) / static_cast<double>(sample.msc - anchor_.msc);
      if (display_frame_period(frame_us)) frame_us_ = frame_us;
    } else if (sample.serial == kSerialLeft && !left_cells_.empty() && sample.msc >= left_after_msc_) {
      left_due_ = true;
      present_->stop_listening();
      present_->flush();
    }
  }
}

void ServerBlink::leave_cell(Clock::time_point now) {
  if (std::find(left_cells_.begin(), left_cells_.end(), look_.cell) == left_cells_.end()) {
    left_cells_.push_back(look_.cell);
  }
  left_due_ = false;
  left_after_msc_ = msc_at(now) + kLeftAfterFrames;
  present_->ask_sample(kSerialLeft, left_after_msc_, true);
}

std::vector<CellPlace> ServerBlink::take_left_cells() {
  if (!left_due_) return {};
  left_due_ = false;
  std::vector<CellPlace> cells = std::exchange(left_cells_, {});
  // A cell the cursor came back to blinks again: the server has it.
  if (shown_pixmap_ != 0) std::erase(cells, look_.cell);
  return cells;
}

bool ServerBlink::clock_known() {
  if (learning_ == Learning::kNot) {
    present_->ask_sample(kSerialNow, 0, true);
    present_->flush();
    learning_ = Learning::kAskedNow;
  }
  return learning_ == Learning::kKnown;
}

int64_t ServerBlink::edge_at(Clock::time_point now) const {
  if (now < started_) return 0;
  return (now - started_) / period_;
}

// The first frame count that comes at or after `at`: a present for it
// never shows a phase before its edge.
uint64_t ServerBlink::msc_at(Clock::time_point at) const {
  const double frames = (static_cast<double>(monotonic_us(at)) - static_cast<double>(anchor_.ust_us)) / frame_us_;
  const double msc = static_cast<double>(anchor_.msc) + std::ceil(frames);
  return msc < 1 ? 1 : static_cast<uint64_t>(msc);
}

void ServerBlink::drop_past(Clock::time_point now) {
  // An edge stays queued for a while after its time: the frame count it
  // went to may come later than the edge where the learnt period is a
  // little off (a busy server answers late), and a present that is no
  // longer replaced would bring an old cell back. One sent again for a
  // count already past shows at once, before the frame that follows.
  const Clock::time_point keep_from = now - kServerBlinkKeptPast;
  while (!queued_.empty() && edge_time(queued_.front().edge) < keep_from) queued_.pop_front();
}

void ServerBlink::replace_pixmaps(uint32_t shown, uint32_t hidden) {
  present_->free_pixmap(shown_pixmap_);
  present_->free_pixmap(hidden_pixmap_);
  shown_pixmap_ = shown;
  hidden_pixmap_ = hidden;
}

void ServerBlink::present_edge(const Queued& queued) {
  const uint32_t pixmap = queued.edge % 2 == 0 ? shown_pixmap_ : hidden_pixmap_;
  present_->present(pixmap, look_.x, look_.y, queued.msc);
}

void ServerBlink::blink(const CursorCellLook& look, Clock::time_point now) {
  if (learning_ != Learning::kKnown) return;
  drop_past(now);
  bool sent = false;
  if (!(look == look_) || shown_pixmap_ == 0) {
    // The queued presents all cover the cell they were queued for; the
    // new ones take the same frame counts and so replace them.
    const uint32_t shown = present_->make_pixmap(look.shown.data(), look.width, look.height);
    const uint32_t hidden = present_->make_pixmap(look.hidden.data(), look.width, look.height);
    if (shown == 0 || hidden == 0) {
      present_->free_pixmap(shown);
      present_->free_pixmap(hidden);
      return;
    }
    replace_pixmaps(shown, hidden);
    // A present replaces another for its own frame count wherever it
    // copies, so where the cursor moved the old cell gets nothing more.
    if (!queued_.empty() && !(look.cell == look_.cell)) leave_cell(now);
    look_ = look;
    for (const Queued& queued : queued_) present_edge(queued);
    sent = !queued_.empty();
  }
  if (queued_.empty() || edge_time(queued_.back().edge) < now + kServerBlinkAhead / 2) {
    int64_t edge = queued_.empty() ? edge_at(now) : queued_.back().edge + 1;
    uint64_t last_msc = queued_.empty() ? 0 : queued_.back().msc;
    for (; edge_time(edge) < now + kServerBlinkAhead; ++edge) {
      const uint64_t msc = msc_at(edge_time(edge));
      // Two edges on one frame count would replace each other.
      if (msc <= last_msc) continue;
      queued_.push_back({edge, msc});
      present_edge(queued_.back());
      last_msc = msc;
    }
    if (now - last_refined_ >= kRefineEvery) {
      // The answers go on while a left cell's frame count is awaited.
      present_->ask_sample(kSerialRefine, 0, awaits_left_cells());
      last_refined_ = now;
    }
    sent = true;
  }
  if (sent) present_->flush();
}

void ServerBlink::stop(Clock::time_point now) {
  drop_past(now);
  if (queued_.empty()) return;
  // A pixel copied to just outside the window's corner: the server clips
  // it away, so these replace the blink and show nothing, whatever the
  // cell shows later.
  if (nothing_pixmap_ == 0) {
    const uint32_t black = 0;
    nothing_pixmap_ = present_->make_pixmap(&black, 1, 1);
    if (nothing_pixmap_ == 0) return;
  }
  for (const Queued& queued : queued_) present_->present(nothing_pixmap_, -1, -1, queued.msc);
  leave_cell(now);
  present_->flush();
  queued_.clear();
  replace_pixmaps(0, 0);
  look_ = {};
}

bool ServerBlink::pending(Clock::time_point now) const {
  return !queued_.empty() && edge_time(queued_.back().edge) >= now;
}

bool ServerBlink::covering(Clock::time_point now) const { return pending(now) && shown_pixmap_ != 0; }

ServerBlink::Clock::time_point ServerBlink::refill_at() const {
  if (queued_.empty()) return Clock::time_point::min();
  return edge_time(queued_.back().edge) - kServerBlinkAhead / 2;
}

}  // namespace korvanta
