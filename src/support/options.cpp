/*
 * Parses a command's option words into variables that the caller owns. Registration records a
 * pointer, a kind and a usage text under each name, and for all but lists writes the default
 * through the pointer at once. Parse then walks the words from the front, converts each value by
 * its kind and stores it through that pointer, so registration comes first and the variables must
 * outlive parsing. A refused word prints its reason with the listing and throws; values stored
 * from earlier words stay.
 */
#include "support/options.h"

#include <iostream>
#include <map>
#include <set>

#include "support/failure.h"
#include "support/text_forms.h"

namespace qc {
namespace {

// Reasons given after an invalid value, as the user sees them.
constexpr const char* kParseError = "parse error";
constexpr const char* kRangeError = "value out of range";

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Underscores may only separate digits (or follow a base prefix); checked when any were seen.
bool underscoresOk(std::string_view s) {
  // The class of the previous character: ^ at the start, 0 for a digit or base prefix, _ for an
  // underscore, ! for anything else. So 0x_1F passes, while _1, 1__2 and 1_ fail.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

// Reads an unsigned magnitude with the base taken from its prefix: 0x/0X hex, 0b binary,
// 0o or a bare leading 0 octal, else decimal. Returns the reason on failure.
const char* parseMagnitude(std::string_view s, uint64_t& out) {
  if (s.empty()) return kParseError;
  // Kept with its prefix for the underscore check: 0_7 is accepted because the 0 comes before the
  // underscore, which the stripped _7 would not show.
  std::string_view full = s;
  unsigned base = 10;
  if (s[0] == '0') {
    // A prefix needs something after it. A bare 0x falls to the octal branch, where x is refused;
    // a lone 0 leaves no digits there and reads as zero.
    if (s.size() >= 3 && lower(s[1]) == 'b') {
      base = 2, s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'o') {
      base = 8, s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'x') {
      base = 16, s.remove_prefix(2);
    } else {
      base = 8, s.remove_prefix(1);
    }
  }
  // The smallest n whose product with base no longer fits in 64 bits, for base 10
  // 1844674407370955162.
  const uint64_t cutoff = UINT64_MAX / base + 1;
  uint64_t n = 0;
  bool underscores = false;
  for (char c : s) {
    unsigned d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = static_cast<unsigned>(lower(c) - 'a' + 10);
    } else {
      return kParseError;
    }
    // Refuses 8 in an octal number as well as letters past f in a hex one.
    if (d >= base) return kParseError;
    if (n >= cutoff) return kRangeError;
    n *= base;
    uint64_t n1 = n + d;
    // The product can fit and the sum still wrap: 18446744073709551610 plus 6 becomes 0.
    if (n1 < n) return kRangeError;
    n = n1;
  }
  if (underscores && !underscoresOk(full)) return kParseError;
  out = n;
  return nullptr;
}

// A signed 64-bit integer in any of the accepted forms; nullptr on success, else the reason.
const char* parseInteger(std::string_view s, int64_t& out) {
  if (s.empty()) return kParseError;
  std::string_view digits = s;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    digits.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  const char* reason = parseMagnitude(digits, magnitude);
  if (reason) return reason;
  constexpr uint64_t limit = uint64_t{1} << 63;
  if (!negative && magnitude >= limit) return kRangeError;
  if (negative && magnitude > limit) return kRangeError;
  // Negating while still unsigned reaches -9223372036854775808, whose magnitude has no positive
  // int64_t.
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return nullptr;
}

const char* parseBoolean(std::string_view s, bool& out) {
  static const std::set<std::string_view> yes = {"1", "t", "T", "TRUE", "true", "True"};
  static const std::set<std::string_view> no = {"0", "f", "F", "FALSE", "false", "False"};
  if (yes.count(s)) {
    out = true;
    return nullptr;
  }
  if (no.count(s)) {
    out = false;
    return nullptr;
  }
  return kParseError;
}

}  // namespace

struct OptionSet::Impl {
  enum class Kind { Text, Integer, Boolean, List };

  struct Option {
    Kind kind = Kind::Text;
    // Untyped, so kind alone decides the cast in setValue; each registration must pair the two
    // correctly.
    void* target = nullptr;
    std::string defText;
    std::string usage;
  };

  std::string name;
  std::ostream* err = &std::cerr;
  std::map<std::string, Option> options;  // ordered by name for the listing
  std::set<std::string> given;

  // Registering a name again replaces its earlier entry.
  void add(const std::string& optName, Option opt) { options[optName] = std::move(opt); }

  // Writes the reason line and the listing, then ends the command with status 2.
  [[noreturn]] void fail(const std::string& line) const {
    *err << line << '\n';
    helpAndExit();
  }

  [[noreturn]] void helpAndExit() const {
    *err << usage();
    err->flush();
    throw CommandFailure::Silent(2);
  }

  std::string usage() const {
    std::string out = Textf("Usage of %s:\n", {name});
    for (const auto& [optName, opt] : options) {
      const char* format = opt.kind == Kind::Text ? "  -%s=%q: %s\n" : "  -%s=%s: %s\n";
      out += Textf(format, {optName, opt.defText, opt.usage});
    }
    return out;
  }

  // Numbers and booleans are stored only once the whole value has parsed, since fail does not
  // return. A repeated option overwrites its target, except a list, which grows.
  void setValue(const std::string& optName, const Option& opt, const std::string& value) {
    switch (opt.kind) {
      case Kind::Text:
        *static_cast<std::string*>(opt.target) = value;
        break;
      case Kind::List:
        static_cast<std::vector<std::string>*>(opt.target)->push_back(value);
        break;
      case Kind::Integer: {
        int64_t v = 0;
        if (const char* reason = parseInteger(value, v)) {
          fail(Textf("invalid value %q for flag -%s: %v", {value, optName, reason}));
        }
        *static_cast<int64_t*>(opt.target) = v;
        break;
      }
      case Kind::Boolean: {
        bool v = false;
        if (const char* reason = parseBoolean(value, v)) {
          fail(Textf("invalid boolean value %q for -%s: %v", {value, optName, reason}));
        }
        *static_cast<bool*>(opt.target) = v;
        break;
      }
    }
  }

  // Handles the option word at args[i]; returns false when options have ended there.
  bool parseOne(const std::vector<std::string>& args, size_t& i) {
    const std::string& word = args[i];
    // An empty word or a lone "-" is an ordinary argument; i stays on it, so Parse returns it
    // first.
    if (word.size() < 2 || word[0] != '-') return false;
    size_t dashes = 1;
    if (word[1] == '-') {
      dashes = 2;
      if (word.size() == 2) {  // "--" ends the options and is dropped
        ++i;
        return false;
      }
    }
    std::string optName = word.substr(dashes);
    if (optName.empty() || optName[0] == '-' || optName[0] == '=') {
      fail(Textf("bad flag syntax: %s", {word}));
    }
    // Moves on before the value is sought, so args[i] below is the following word.
    ++i;
    bool hasValue = false;
    std::string value;
    // Only the first "=" splits: -env=A=B gives the name env and the value A=B.
    auto eq = optName.find('=', 1);
    if (eq != std::string::npos) {
      value = optName.substr(eq + 1);
      optName.resize(eq);
      hasValue = true;
    }
    auto found = options.find(optName);
    if (found == options.end()) {
      // Reached only for unregistered names, so a command may define its own help or h.
      if (optName == "help" || optName == "h") helpAndExit();
      fail(Textf("flag provided but not defined: -%s", {optName}));
    }
    const Option& opt = found->second;
    if (opt.kind == Kind::Boolean) {
      // Never takes the next word: in "-v false" the option becomes true and false ends the
      // options.
      setValue(optName, opt, hasValue ? value : "true");
    } else {
      // The next word is taken even when it starts with a dash. "-name=" counts as having a value,
      // the empty one.
      if (!hasValue && i < args.size()) {
        value = args[i++];
        hasValue = true;
      }
      if (!hasValue) fail(Textf("flag needs an argument: -%s", {optName}));
      setValue(optName, opt, value);
    }
    // Records the name as typed, so another name sharing the target is not marked.
    given.insert(optName);
    return true;
  }
};

OptionSet::OptionSet(std::string name) : impl_(std::make_unique<Impl>()) { impl_->name = std::move(name); }
// Defined here because unique_ptr needs the complete Impl to delete it.
OptionSet::~OptionSet() = default;

void OptionSet::String(std::string* target, const std::string& name, const std::string& def, const std::string& usage) {
  *target = def;
  impl_->add(name, {Impl::Kind::Text, target, def, usage});
}

void OptionSet::Int(int64_t* target, const std::string& name, int64_t def, const std::string& usage) {
  *target = def;
  impl_->add(name, {Impl::Kind::Integer, target, std::to_string(def), usage});
}

void OptionSet::Bool(bool* target, const std::string& name, bool def, const std::string& usage) {
  *target = def;
  impl_->add(name, {Impl::Kind::Boolean, target, def ? "true" : "false", usage});
}

void OptionSet::List(std::vector<std::string>* target, const std::string& name, const std::string& usage) {
  // The target is left as it is, so values already in it stay ahead of those appended.
  impl_->add(name, {Impl::Kind::List, target, std::string(), usage});
}

std::vector<std::string> OptionSet::Parse(const std::vector<std::string>& args) {
  size_t i = 0;
  // Each true result has moved i forward, so the loop ends. Words after the first plain one are
  // returned untouched, dashes included.
  while (i < args.size() && impl_->parseOne(args, i)) {
  }
  return {args.begin() + static_cast<std::ptrdiff_t>(i), args.end()};
}

std::string OptionSet::Usage() const { return impl_->usage(); }

// The stream is not owned and must outlive its use here; null goes back to standard error.
void OptionSet::SetErrorStream(std::ostream* err) { impl_->err = err ? err : &std::cerr; }

bool OptionSet::WasSet(const std::string& name) const { return impl_->given.count(name) > 0; }

}  // namespace qc
