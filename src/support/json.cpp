#include "support/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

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
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<':
      case '>':
      case '&':
        out += "\\u00";
        out += kHex[cp >> 4];
        out += kHex[cp & 0xF];
        break;
      case 0x2028: out += "\\u2028"; break;
      case 0x2029: out += "\\u2029"; break;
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
  auto res = std::to_chars(buf, buf + sizeof buf, v,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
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

// Invalid UTF-8 bytes become U+FFFD so that a reply with a stray byte in a text still reads.
std::string replaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

// Deepest nesting of lists and objects a document may have. Writing, copying and comparing
// documents recurse once per level, so a deeper reply would exhaust the stack.
constexpr size_t kMaxDepth = 10000;

// The document builder of the library, keeping the parse error's message instead of throwing,
// and refusing documents nested deeper than kMaxDepth.
class RecordingParser : public nlohmann::detail::json_sax_dom_parser<SortedJson> {
  using Base = nlohmann::detail::json_sax_dom_parser<SortedJson>;

 public:
  RecordingParser(SortedJson& root, size_t maxDepth, std::string depthMessage)
      : Base(root, false), maxDepth_(maxDepth), depthMessage_(std::move(depthMessage)) {}

  bool start_object(std::size_t len) { return enter() && Base::start_object(len); }
  bool start_array(std::size_t len) { return enter() && Base::start_array(len); }
  bool end_object() { return leave() && Base::end_object(); }
  bool end_array() { return leave() && Base::end_array(); }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    failed = true;
    message = ex.what();
    // Drop the library's "[json.exception.parse_error.N] " tag.
    if (!message.empty() && message[0] == '[') {
      auto close = message.find("] ");
      if (close != std::string::npos) message.erase(0, close + 2);
    }
    return false;
  }

  bool failed = false;
  std::string message;

 private:
  bool enter() {
    if (++depth_ <= maxDepth_) return true;
    failed = true;
    message = depthMessage_;
    return false;
  }
  bool leave() {
    --depth_;
    return true;
  }

  size_t depth_ = 0;
  size_t maxDepth_;
  std::string depthMessage_;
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

// Parses `text`, refusing documents nested deeper than `maxDepth` with `depthMessage`.
std::optional<SortedJson> parse(std::string_view text, std::string* error, size_t maxDepth,
                                std::string depthMessage) {
  std::string clean = replaceInvalidUtf8(text);
  SortedJson root;
  RecordingParser sax(root, maxDepth, std::move(depthMessage));
  bool ok = SortedJson::sax_parse(clean.begin(), clean.end(), &sax, nlohmann::json::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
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

std::optional<SortedJson> ParseNestedAtMost(std::string_view text, size_t maxDepth, std::string* error) {
  return parse(text, error, std::min(maxDepth, kMaxDepth),
               "the document is nested deeper than " + std::to_string(std::min(maxDepth, kMaxDepth)) + " levels");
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

std::string GetString(const SortedJson& obj, std::string_view key) {
  const SortedJson* m = Member(obj, key);
  return m && m->is_string() ? m->get<std::string>() : std::string();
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
