// The bytes of a text as it reads once invalid UTF-8 is replaced: each byte that starts no
// valid UTF-8 sequence reads as the three bytes of U+FFFD. A parser reads a reply through it
// instead of a corrected copy of the reply, so a large reply is never held twice.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "support/utf8.h"

namespace qc {

class ReadableBytes {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ReadableBytes() = default;
  // At byte `pos` of `text`, which starts a sequence (0, or text.size() for the end).
  ReadableBytes(std::string_view text, size_t pos) : text_(text), pos_(pos) { startSequence(); }

  char operator*() const { return replacing_ ? kReplacement[replaced_] : text_[pos_]; }

  ReadableBytes& operator++() {
    if (replacing_) {
      if (++replaced_ < 3) return *this;
      replacing_ = false;
      replaced_ = 0;
      ++pos_;
      startSequence();
    } else {
      ++pos_;
      if (--sequenceLeft_ == 0) startSequence();
    }
    return *this;
  }
  ReadableBytes operator++(int) {
    ReadableBytes before = *this;
    ++*this;
    return before;
  }

  bool operator==(const ReadableBytes& other) const { return pos_ == other.pos_ && replaced_ == other.replaced_; }
  bool operator!=(const ReadableBytes& other) const { return !(*this == other); }

 private:
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";

  void startSequence() {
    if (pos_ >= text_.size()) return;
    char32_t cp;
    sequenceLeft_ = DecodeUtf8(text_, pos_, cp);
    replacing_ = sequenceLeft_ == 0;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t sequenceLeft_ = 0;  // bytes of the current valid sequence not yet read
  bool replacing_ = false;   // the byte at pos_ is invalid: its replacement is being read
  int replaced_ = 0;         // bytes of the replacement already read
};

}  // namespace qc
