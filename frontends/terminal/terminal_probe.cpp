/*
 * Splits the input that follows the start-up questions into the terminal's answers and the bytes a
 * person typed. feed() moves a state machine on by one byte, collecting a sequence in sequence_
 * from its ESC on; finish_csi() and finish_apc() then judge it whole. Answers are noted in
 * replies_, while plain bytes and other CSI sequences go to typed_ahead_ in the order they came,
 * until take_typed_ahead() hands them on.
 */
#include "frontends/terminal/terminal_probe.h"

namespace korvanta {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr size_t kMaxSequenceBytes = 256;

}  // namespace

bool under_terminal_multiplexer(const char* tmux, const char* term) {
  if (tmux != nullptr && *tmux != '\0') return true;
  // A string_view must not be built from a null pointer, so an unset TERM becomes an empty name,
  // which matches neither prefix.
  const std::string_view name = term == nullptr ? std::string_view() : std::string_view(term);
  return name.starts_with("screen") || name.starts_with("tmux");
}

std::string probe_questions(bool multiplexer) {
  std::string questions(kQueryKittyKeyboard);
  if (!multiplexer) questions += kQueryKittyGraphics;
  questions += kQueryDeviceAttributes;
  return questions;
}

void ProbeReplyParser::feed(uint8_t byte) {
  const char c = static_cast<char>(byte);
  switch (state_) {
    case State::kGround:
      if (byte == kEsc) {
        sequence_.assign(1, c);
        state_ = State::kEscape;
      } else {
        typed_ahead_ += c;
      }
      return;
    case State::kEscape:
      if (byte == '[' || byte == '_') {
        sequence_ += c;
        state_ = byte == '[' ? State::kCsi : State::kApc;
      } else if (byte == kEsc) {
        // sequence_ is a lone ESC here: the earlier one counts as typed and the new one takes its
        // place, so ESC ESC [ ? u still yields an answer.
        typed_ahead_ += sequence_;
      } else {
        typed_ahead_ += sequence_ + c;
        state_ = State::kGround;
      }
      return;
    case State::kCsi:
      if (byte == kEsc) {
        // Cut off by a sequence of its own: what came so far was typed.
        typed_ahead_ += sequence_;
        sequence_.assign(1, c);
        state_ = State::kEscape;
        return;
      }
      sequence_ += c;
      // A CSI sequence ends at its first byte from 0x40 to 0x7E; digits, ';' and '?' lie below
      // that.
      if (byte >= 0x40 && byte <= 0x7E) {
        finish_csi();
      } else if (sequence_.size() > kMaxSequenceBytes) {
        typed_ahead_ += sequence_;
        state_ = State::kGround;
      }
      return;
    case State::kApc:
    case State::kApcEscape:
      if (state_ == State::kApcEscape && byte == '\\') {
        finish_apc();
        return;
      }
      if (state_ == State::kApcEscape) {
        // An ESC that does not end the string cuts it off and begins a
        // sequence of its own; what was cut off is no answer.
        sequence_.assign(1, static_cast<char>(kEsc));
        state_ = State::kEscape;
        feed(byte);
        return;
      }
      if (byte == kBel) {
        finish_apc();
        return;
      }
      if (byte == kEsc) {
        state_ = State::kApcEscape;
        return;
      }
      sequence_ += c;
      if (sequence_.size() > kMaxSequenceBytes) state_ = State::kGround;
      return;
  }
}

void ProbeReplyParser::finish_csi() {
  state_ = State::kGround;
  const std::string_view body = std::string_view(sequence_).substr(2);  // after ESC [
  if (body.size() >= 2 && body.front() == '?') {
    const std::string_view parameters = body.substr(1, body.size() - 2);
    if (body.back() == 'u') {
      uint32_t flags = 0;
      for (char digit : parameters) {
        if (digit >= '0' && digit <= '9') flags = flags * 10 + static_cast<uint32_t>(digit - '0');
      }
      replies_.kitty_keyboard_flags = flags;
      return;
    }
    if (body.back() == 'c') {
      replies_.device_attributes = true;
      size_t start = 0;
      // For "62;4" the fields are "62" and "4", and start goes 0, 3, 5, past the size of 4. Whole
      // fields are compared, so "64" does not count as sixel.
      while (start <= parameters.size()) {
        size_t end = parameters.find(';', start);
        if (end == std::string_view::npos) end = parameters.size();
        if (parameters.substr(start, end - start) == "4") replies_.sixel = true;
        start = end + 1;
      }
      return;
    }
  }
  // Any other CSI sequence, such as ESC [ A for the up key, goes back whole for the key decoder.
  typed_ahead_ += sequence_;
}

void ProbeReplyParser::finish_apc() {
  state_ = State::kGround;
  const std::string_view body = std::string_view(sequence_).substr(2);  // after ESC _
  if (body.starts_with("Gi=31") && body.find(";OK") != std::string_view::npos) replies_.kitty_graphics = true;
}

std::string ProbeReplyParser::take_typed_ahead() {
  if (state_ == State::kEscape || state_ == State::kCsi) typed_ahead_ += sequence_;
  state_ = State::kGround;
  std::string typed = std::move(typed_ahead_);
  // A moved-from string has unspecified content, so it is emptied before more bytes are added.
  typed_ahead_.clear();
  return typed;
}

}  // namespace korvanta
