#include "support/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/readable_bytes.h"
#include "support/utf8.h"

namespace qc::json {
namespace {

void appendQuoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(s, i, cp);
    if (len == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '<':
      case '>':
      case '&':
        out += "\\u00";
        out += kHex[cp >> 4];
        out += kHex[cp & 0xF];
        break;
      case 0x2028:
        out += "\\u2028";
        break;
      case 0x2029:
        out += "\\u2029";
        break;
      default:
        if (cp < 0x20) {
          out += "\\u00";
          out += kHex[cp >> 4];
          out += kHex[cp & 0xF];
        } else {
          out.append(s.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
}

// Shortest text that reads back as the same double: plain decimal for magnitudes in
// [1e-6, 1e21), exponent form otherwise with a one-digit negative exponent kept short.
void appendFloat(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[64];
  double a = std::fabs(v);
  bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  auto res =
      std::to_chars(buf, buf + sizeof buf, v, exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string text(buf, res.ptr);
  if (exponent) {
    size_t n = text.size();
    if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
      text.erase(n - 2, 1);
    }
  }
  out += text;
}

template <class J>
void write(std::string& out, const J& v, int indent, int depth) {
  auto newline = [&](int d) {
    out += '\n';
    out.append(static_cast<size_t>(indent * d), ' ');
  };
  switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      out += "null";
      break;
    case nlohmann::json::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      break;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(v.template get<int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(v.template get<uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      appendFloat(out, v.template get<double>());
      break;
    case nlohmann::json::value_t::string:
      appendQuoted(out, v.template get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::binary:
      out += "null";
      break;
    case nlohmann::json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        break;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        if (indent) newline(depth + 1);
        write(out, item, indent, depth + 1);
      }
      if (indent) newline(depth);
      out += ']';
      break;
    }
    case nlohmann::json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        break;
      }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (indent) newline(depth + 1);
        appendQuoted(out, it.key());
        out += indent ? ": " : ":";
        write(out, it.value(), indent, depth + 1);
      }
      if (indent) newline(depth);
      out += '}';
      break;
    }
  }
}

template <class J>
std::string render(const J& v, int indent) {
  std::string out;
  write(out, v, indent, 0);
  return out;
}

// Deepest nesting of lists and objects a document may have. Writing, copying and comparing
// documents recurse once per level, so a deeper reply would exhaust the stack.
constexpr size_t kMaxDepth = 10000;

// What the allocator adds to every block it hands out: its header, and the rounding up.
constexpr size_t kBlockOverhead = 16;
// Every value takes its place in a list that grows by doubling (so up to twice its size), or
// in the node of an object's member.
constexpr size_t kValueCost = 2 * sizeof(SortedJson);
// A list or object holds its container in a block of its own.
constexpr size_t kListCost = sizeof(SortedJson::array_t) + kBlockOverhead;
constexpr size_t kObjectCost = sizeof(SortedJson::object_t) + kBlockOverhead;
// A member of an object: a node of the tree (links and colour, four words) with the key.
constexpr size_t kMemberCost = 4 * sizeof(void*) + sizeof(std::string) + kBlockOverhead;

// A text's own buffer, when it does not fit inside the string object.
size_t textBuffer(const std::string& text) {
  static const size_t inlineText = std::string().capacity();
  return text.size() > inlineText ? text.size() + 1 + kBlockOverhead : 0;
}

// Builds a document from the reader's events, spending from `budget` what each value it adds
// costs (its estimate above); it raises the budget's failure when a value does not fit. A text
// is moved out of the reader's token buffer into its value, never copied: a huge text is held
// once, not twice.
class CostedBuilder {
 public:
  using number_integer_t = SortedJson::number_integer_t;
  using number_unsigned_t = SortedJson::number_unsigned_t;
  using number_float_t = SortedJson::number_float_t;
  using string_t = SortedJson::string_t;
  using binary_t = SortedJson::binary_t;

  CostedBuilder(SortedJson& root, MemoryBudget& budget) : root_(root), budget_(budget) {}

  bool null() { return place(kValueCost, nullptr); }
  bool boolean(bool v) { return place(kValueCost, v); }
  bool number_integer(number_integer_t v) { return place(kValueCost, v); }
  bool number_unsigned(number_unsigned_t v) { return place(kValueCost, v); }
  bool number_float(number_float_t v, const string_t&) { return place(kValueCost, v); }
  bool string(string_t& v) {
    const size_t cost = kValueCost + sizeof(string_t) + kBlockOverhead + textBuffer(v);
    return place(cost, std::move(v));
  }
  bool binary(binary_t&) { return place(kValueCost, nullptr); }
  bool start_object(std::size_t) { return open(kValueCost + kObjectCost, nlohmann::json::value_t::object); }
  bool key(string_t& k) {
    spend(kMemberCost + textBuffer(k));
    // A key seen twice keeps its last value, as the library's own builder does.
    member_ = &stack_.back()->get_ref<SortedJson::object_t&>()[std::move(k)];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(kValueCost + kListCost, nlohmann::json::value_t::array); }
  bool end_array() { return close(); }

  // What the values built so far were costed.
  size_t spent() const { return spent_; }

 private:
  void spend(size_t bytes) {
    budget_.Spend(bytes);
    spent_ += bytes;
  }

  // Puts `value` where the document has reached: the root, the next element of the list being
  // read, or the value of the member whose key came last.
  template <class Value>
  SortedJson* put(Value&& value) {
    if (stack_.empty()) {
      root_ = SortedJson(std::forward<Value>(value));
      return &root_;
    }
    SortedJson& parent = *stack_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<SortedJson::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *member_ = SortedJson(std::forward<Value>(value));
    return member_;
  }

  template <class Value>
  bool place(size_t cost, Value&& value) {
    spend(cost);
    put(std::forward<Value>(value));
    return true;
  }

  bool open(size_t cost, nlohmann::json::value_t kind) {
    spend(cost);
    stack_.push_back(put(kind));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  SortedJson& root_;
  MemoryBudget& budget_;
  std::vector<SortedJson*> stack_;  // the lists and objects being read, innermost last
  SortedJson* member_ = nullptr;    // the value of the member whose key came last
  size_t spent_ = 0;
};

// Ends the parse at the first syntax error, keeping the library's message without its
// "[json.exception.parse_error.N] " tag, and at a document nested deeper than its limit.
class ParseOutcome {
 public:
  ParseOutcome(size_t maxDepth, std::string depthMessage)
      : maxDepth_(maxDepth), depthMessage_(std::move(depthMessage)) {}

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    failed = true;
    message = ex.what();
    if (!message.empty() && message[0] == '[') {
      auto close = message.find("] ");
      if (close != std::string::npos) message.erase(0, close + 2);
    }
    return false;
  }

  // One more level of lists and objects; false beyond the limit.
  bool enter() {
    if (++depth_ <= maxDepth_) return true;
    failed = true;
    message = depthMessage_;
    return false;
  }
  void leave() { --depth_; }
  size_t depth() const { return depth_; }

  bool failed = false;
  std::string message;

 private:
  size_t depth_ = 0;
  size_t maxDepth_;
  std::string depthMessage_;
};

// The reader's own copies of the longest text it has read, kept until the read ends: the raw
// characters of each token (kept for its error messages), and the decoded text when it stays in
// the reader's buffer instead of being moved into a value. Each buffer grows to the longest
// text seen and is given back only when the read ends.
class TokenCharge {
 public:
  explicit TokenCharge(MemoryBudget& budget) : budget_(budget) {}
  ~TokenCharge() { budget_.GiveBack(raw_ + decoded_); }
  TokenCharge(const TokenCharge&) = delete;
  TokenCharge& operator=(const TokenCharge&) = delete;

  // A text read; `movedOut` when it is moved into a value and leaves the buffer empty.
  void Read(const std::string& text, bool movedOut) {
    grow(raw_, text.size());
    if (!movedOut) grow(decoded_, text.size());
  }

 private:
  void grow(size_t& charged, size_t size) {
    if (size <= charged) return;
    budget_.Spend(size - charged);
    charged = size;
  }

  MemoryBudget& budget_;
  size_t raw_ = 0, decoded_ = 0;
};

// Builds the whole document.
class RecordingParser : public CostedBuilder, public ParseOutcome {
 public:
  RecordingParser(SortedJson& root, MemoryBudget& budget, size_t maxDepth, std::string depthMessage)
      : CostedBuilder(root, budget), ParseOutcome(maxDepth, std::move(depthMessage)), tokens_(budget) {}

  bool string(string_t& v) {
    tokens_.Read(v, true);
    return CostedBuilder::string(v);
  }
  bool key(string_t& k) {
    tokens_.Read(k, true);
    return CostedBuilder::key(k);
  }
  bool start_object(std::size_t len) { return enter() && CostedBuilder::start_object(len); }
  bool start_array(std::size_t len) { return enter() && CostedBuilder::start_array(len); }
  bool end_object() {
    leave();
    return CostedBuilder::end_object();
  }
  bool end_array() {
    leave();
    return CostedBuilder::end_array();
  }
  using ParseOutcome::parse_error;

 private:
  TokenCharge tokens_;
};

// Reads a document without building it: with `onElement`, each element of a top-level list is
// built alone, handed over and let go of; without, the document is only checked.
class ElementReader : public ParseOutcome {
 public:
  using number_integer_t = SortedJson::number_integer_t;
  using number_unsigned_t = SortedJson::number_unsigned_t;
  using number_float_t = SortedJson::number_float_t;
  using string_t = SortedJson::string_t;
  using binary_t = SortedJson::binary_t;

  ElementReader(MemoryBudget& budget, const std::function<void(const SortedJson&)>* onElement)
      : ParseOutcome(kMaxDepth, "exceeded max depth"), budget_(budget), onElement_(onElement), tokens_(budget) {}

  bool null() {
    return value(nlohmann::json::value_t::null, [](CostedBuilder& b) { return b.null(); });
  }
  bool boolean(bool v) {
    return value(nlohmann::json::value_t::boolean, [&](CostedBuilder& b) { return b.boolean(v); });
  }
  bool number_integer(number_integer_t v) {
    return value(nlohmann::json::value_t::number_integer, [&](CostedBuilder& b) { return b.number_integer(v); });
  }
  bool number_unsigned(number_unsigned_t v) {
    return value(nlohmann::json::value_t::number_unsigned, [&](CostedBuilder& b) { return b.number_unsigned(v); });
  }
  bool number_float(number_float_t v, const string_t& s) {
    return value(nlohmann::json::value_t::number_float, [&](CostedBuilder& b) { return b.number_float(v, s); });
  }
  bool string(string_t& v) {
    tokens_.Read(v, builder_ || handsOver());
    return value(nlohmann::json::value_t::string, [&](CostedBuilder& b) { return b.string(v); });
  }
  bool binary(binary_t&) {
    return value(nlohmann::json::value_t::null, [](CostedBuilder& b) { return b.null(); });
  }

  bool start_object(std::size_t len) {
    return open(nlohmann::json::value_t::object, [&](CostedBuilder& b) { return b.start_object(len); });
  }
  bool start_array(std::size_t len) {
    return open(nlohmann::json::value_t::array, [&](CostedBuilder& b) { return b.start_array(len); });
  }
  bool key(string_t& k) {
    tokens_.Read(k, builder_.has_value());
    return !builder_ || builder_->key(k);
  }
  bool end_object() {
    return close([](CostedBuilder& b) { return b.end_object(); });
  }
  bool end_array() {
    return close([](CostedBuilder& b) { return b.end_array(); });
  }

  bool list = false;  // the document is a list
  std::string type;   // the document's type name

 private:
  // An element of the top-level list sits one level down.
  bool atElement() const { return list && depth() == 1; }
  // Whether a value read now is an element to hand over.
  bool handsOver() const { return atElement() && onElement_; }

  // A value outside lists and objects being built: the document's type at the top, or an
  // element built alone (costed like any other value) and handed over.
  template <class Forward>
  bool value(nlohmann::json::value_t kind, Forward forward) {
    if (builder_) return forward(*builder_);
    if (depth() == 0) type = SortedJson(kind).type_name();
    if (handsOver()) {
      SortedJson element;
      CostedBuilder single(element, budget_);
      forward(single);
      (*onElement_)(element);
      budget_.GiveBack(single.spent());
    }
    return true;
  }

  template <class Forward>
  bool open(nlohmann::json::value_t kind, Forward forward) {
    if (builder_) return enter() && forward(*builder_);
    if (depth() == 0) {
      type = SortedJson(kind).type_name();
      list = kind == nlohmann::json::value_t::array;
      return enter();
    }
    if (handsOver()) {
      element_ = SortedJson();
      builder_.emplace(element_, budget_);
      return enter() && forward(*builder_);
    }
    return enter();
  }

  template <class Forward>
  bool close(Forward forward) {
    leave();
    if (!builder_) return true;
    bool ok = forward(*builder_);
    if (depth() == 1) {
      (*onElement_)(element_);
      budget_.GiveBack(builder_->spent());
      builder_.reset();
      element_ = SortedJson();
    }
    return ok;
  }

  MemoryBudget& budget_;
  const std::function<void(const SortedJson&)>* onElement_;
  SortedJson element_;
  std::optional<CostedBuilder> builder_;
  TokenCharge tokens_;
};

bool foldEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string Compact(const Json& value) { return render(value, 0); }
std::string Compact(const SortedJson& value) { return render(value, 0); }
std::string Indented(const Json& value) { return render(value, 2); }
std::string Indented(const SortedJson& value) { return render(value, 2); }

std::string Quote(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

namespace {

bool validUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// A text to parse, with whether it is valid UTF-8: one that is not is read with its invalid
// bytes replaced (ReadableBytes), never copied.
struct Readable {
  std::string_view text;
  bool valid;
};

Readable readable(std::string_view text) { return {text, validUtf8(text)}; }

template <class Sax>
bool saxParse(const Readable& input, Sax& sax) {
  if (input.valid) {
    return SortedJson::sax_parse(input.text.begin(), input.text.end(), &sax, nlohmann::json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false);
  }
  return SortedJson::sax_parse(ReadableBytes(input.text, 0), ReadableBytes(input.text, input.text.size()), &sax,
                               nlohmann::json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
}

// Parses `text`, refusing documents nested deeper than `maxDepth` with `depthMessage`.
std::optional<SortedJson> parse(std::string_view text, std::string* error, size_t maxDepth, std::string depthMessage) {
  MemoryBudget budget = MemoryBudget::ForReply(text.size());
  const Readable input = readable(text);
  SortedJson root;
  RecordingParser sax(root, budget, maxDepth, std::move(depthMessage));
  bool ok = saxParse(input, sax);
  if (!ok || sax.failed) {
    if (error) *error = sax.message.empty() ? "invalid JSON" : sax.message;
    return std::nullopt;
  }
  return root;
}

}  // namespace

std::optional<SortedJson> Parse(std::string_view text, std::string* error) {
  return parse(text, error, kMaxDepth, "exceeded max depth");
}

std::optional<SortedJson> ParseObject(std::string_view text) {
  MemoryBudget budget = MemoryBudget::ForReply(text.size());
  const Readable input = readable(text);
  ElementReader sax(budget, nullptr);
  if (!saxParse(input, sax) || sax.failed || sax.type != "object") return std::nullopt;
  return Parse(text);
}

std::optional<SortedJson> ParseNestedAtMost(std::string_view text, size_t maxDepth, std::string* error) {
  return parse(text, error, std::min(maxDepth, kMaxDepth),
               "the document is nested deeper than " + std::to_string(std::min(maxDepth, kMaxDepth)) + " levels");
}

namespace {

ElementsRead forEachElement(std::string_view text, MemoryBudget& budget,
                            const std::function<void(const SortedJson&)>& onElement, bool checkFirst) {
  ElementsRead read;
  const Readable input = readable(text);
  using OnElement = const std::function<void(const SortedJson&)>*;
  const std::initializer_list<OnElement> checkedFirst = {nullptr, &onElement}, handedAtOnce = {&onElement};
  for (const OnElement handOver : checkFirst ? checkedFirst : handedAtOnce) {
    ElementReader sax(budget, handOver);
    bool ok = saxParse(input, sax);
    if (!ok || sax.failed) {
      read.error = sax.message.empty() ? "invalid JSON" : sax.message;
      break;
    }
    read.ok = true;
    read.list = sax.list;
    read.type = sax.type;
    if (!read.list) break;
  }
  return read;
}

}  // namespace

ElementsRead ForEachElement(std::string_view text, MemoryBudget& budget,
                            const std::function<void(const SortedJson&)>& onElement) {
  return forEachElement(text, budget, onElement, /*checkFirst=*/true);
}

ElementsRead ForEachElementUnchecked(std::string_view text, MemoryBudget& budget,
                                     const std::function<void(const SortedJson&)>& onElement) {
  return forEachElement(text, budget, onElement, /*checkFirst=*/false);
}

const SortedJson* Member(const SortedJson& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto exact = obj.find(std::string(key));
  if (exact != obj.end()) return &*exact;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (foldEqual(it.key(), key)) return &it.value();
  }
  return nullptr;
}

std::string GetString(const SortedJson& obj, std::string_view key) { return std::string(GetStringView(obj, key)); }

std::string_view GetStringView(const SortedJson& obj, std::string_view key) {
  const SortedJson* m = Member(obj, key);
  return m && m->is_string() ? std::string_view(m->get_ref<const std::string&>()) : std::string_view();
}

int64_t GetInt(const SortedJson& obj, std::string_view key) {
  const SortedJson* m = Member(obj, key);
  if (!m) return 0;
  if (m->is_number_unsigned()) {
    auto u = m->get<uint64_t>();
    return u > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(u);
  }
  if (m->is_number_integer()) return m->get<int64_t>();
  return 0;
}

double GetNumber(const SortedJson& obj, std::string_view key) {
  const SortedJson* m = Member(obj, key);
  return m && m->is_number() ? m->get<double>() : 0.0;
}

bool GetBool(const SortedJson& obj, std::string_view key) {
  const SortedJson* m = Member(obj, key);
  return m && m->is_boolean() ? m->get<bool>() : false;
}

std::vector<std::string> GetStringList(const SortedJson& obj, std::string_view key) {
  std::vector<std::string> out;
  const SortedJson* m = Member(obj, key);
  if (!m || !m->is_array()) return out;
  out.reserve(m->size());
  for (const auto& item : *m) {
    out.push_back(item.is_string() ? item.get<std::string>() : std::string());
  }
  return out;
}

SortedJson GetObject(const SortedJson& obj, std::string_view key) {
  const SortedJson* m = Member(obj, key);
  return m && m->is_object() ? *m : SortedJson::object();
}

SortedJson GetArray(const SortedJson& obj, std::string_view key) {
  const SortedJson* m = Member(obj, key);
  return m && m->is_array() ? *m : SortedJson::array();
}

}  // namespace qc::json
