// Go-style text forms shared by every message: "%v" of values and lists, "%q" quoting,
// and a printf-style filler that never reads its arguments as formats.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// One argument of Textf, already turned into its text forms.
class FmtArg {
 public:
  FmtArg(const std::string& s);
  FmtArg(std::string_view s);
  FmtArg(const char* s);
  FmtArg(int v);
  FmtArg(long v);
  FmtArg(long long v);
  FmtArg(unsigned v);
  FmtArg(unsigned long v);
  FmtArg(unsigned long long v);
  FmtArg(double v);
  FmtArg(bool v);
  FmtArg(const std::vector<std::string>& list);
  FmtArg(const std::vector<int64_t>& list);
  FmtArg(const std::vector<int>& list);

  bool isText() const { return isText_; }
  const std::string& text() const { return text_; }  // the default text form ("%v")

 private:
  std::string text_;
  bool isText_ = false;
};

// Double-quoted text with Go's escapes ("%q").
std::string QuoteText(std::string_view s);

// "[" + elements joined by one blank + "]".
std::string ListText(const std::vector<std::string>& items);

// Fills a printf-style format: %s, %v, %d take the argument's default text form, %q quotes it,
// %% is a percent sign. Missing arguments print "%!v(MISSING)" as Go does; extra ones are ignored.
std::string Textf(std::string_view format, std::initializer_list<FmtArg> args = {});

}  // namespace qc
