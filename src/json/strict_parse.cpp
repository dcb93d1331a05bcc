#include "json/strict_parse.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quill::json {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Bytes that stand for themselves inside a string: printable ASCII except the quote and the
// backslash. Strings are most of a manifest, so this is looked up rather than tested.
constexpr std::array<bool, 256> kPlainStringBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

// Where the members of one open object are found by key. A sorted object is its own index; an
// ordered one looks keys up linearly, so it gets a hash index while it is read.
template <class Json>
struct MemberIndex {
  using Object = typename Json::object_t;

  // Adds a null member under the key, or finds the one the key already names.
  std::pair<typename Object::iterator, bool> add(Object& object, std::string key) {
    return object.try_emplace(std::move(key));
  }
};

template <>
struct MemberIndex<nlohmann::ordered_json> {
  using Object = nlohmann::ordered_json::object_t;

  std::pair<Object::iterator, bool> add(Object& object, std::string key) {
    auto [position, added] = positions.try_emplace(key, object.size());
    if (!added) return {object.begin() + static_cast<std::ptrdiff_t>(position->second), false};
    object.Container::emplace_back(std::move(key), nullptr);
    return {std::prev(object.end()), true};
  }

  std::unordered_map<std::string, std::size_t> positions;
};

// Reads the text in one pass into a document, checking every key against the object it goes
// into. nlohmann's own lexer copies each byte twice, which made it most of the cost of reading a
// manifest. Containers are tracked on an explicit stack of at most kMaxJsonDepth entries, so
// nesting costs no call stack here, and the depth limit bounds the recursion of whatever walks the
// document later.
template <class Json>
class StrictParser {
 public:
  StrictParser(std::string_view text, const RepeatedKeyPolicy& keys_may_repeat)
      : text_(text), keys_may_repeat_(keys_may_repeat) {}

  Result<Json> parse() && {
    Json root;
    if (!read_document(root)) return fail(std::move(error_));
    return root;
  }

 private:
  using json = Json;

  struct OpenContainer {
    json* value;
    // For an object, the member whose value is being read.
    typename json::object_t::iterator member;
    MemberIndex<Json> members;
  };

  bool read_document(json& root) {
    json* slot = &root;
    for (;;) {
      skip_space();
      if (at_end()) return fail_at("expected a value");
      if (text_[pos_] == '{' || text_[pos_] == '[') {
        if (!open_container(slot)) return false;
        if (slot != nullptr) continue;  // read its first member or element
      } else if (!read_scalar(*slot)) {
        return false;
      } else {
        slot = nullptr;
      }
      // Close the containers this value completes until one continues or the text ends.
      while (slot == nullptr) {
        skip_space();
        if (open_.empty()) {
          return at_end() || fail_at("trailing characters after the value");
        }
        const bool object = open_.back().value->is_object();
        if (take(',')) {
          slot = next_slot();
          if (slot == nullptr) return false;
        } else if (take(object ? '}' : ']')) {
          open_.pop_back();
        } else {
          return fail_at(object ? "expected ',' or '}'" : "expected ',' or ']'");
        }
      }
    }
  }

  // Makes `slot` an empty container. One that stays empty is closed at once and `slot` becomes
  // null; otherwise it stays open and `slot` points at its first member or element.
  bool open_container(json*& slot) {
    if (open_.size() == kMaxJsonDepth) {
      return fail_at("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    const bool object = text_[pos_++] == '{';
    *slot = object ? json::object() : json::array();
    skip_space();
    if (take(object ? '}' : ']')) {
      slot = nullptr;
      return true;
    }
    open_.push_back({slot, {}, {}});
    slot = next_slot();
    return slot != nullptr;
  }

  bool read_scalar(json& slot) {
    switch (text_[pos_]) {
      case '"':
        ++pos_;
        slot = typename json::string_t();
        return read_string_body(slot.template get_ref<typename json::string_t&>());
      case 't':
        return read_literal("true", slot, true);
      case 'f':
        return read_literal("false", slot, false);
      case 'n':
        return read_literal("null", slot, nullptr);
      default:
        return read_number(slot);
    }
  }

  json* next_slot() { return open_.back().value->is_object() ? member_slot() : element_slot(); }

  json* element_slot() {
    json& array = *open_.back().value;
    array.push_back(nullptr);
    return &array.back();
  }

  json* member_slot() {
    skip_space();
    if (!take('"')) {
      fail_at("expected a key");
      return nullptr;
    }
    std::string key;
    if (!read_string_body(key)) return nullptr;
    OpenContainer& object = open_.back();
    auto [member, added] = object.members.add(
        object.value->template get_ref<typename json::object_t&>(), std::move(key));
    if (!added) {
      if (!may_repeat_key(member->first)) {
        error_ = repeated_key_error(member->first);
        return nullptr;
      }
      member->second = nullptr;
    }
    object.member = member;
    skip_space();
    if (!take(':')) {
      fail_at("expected ':'");
      return nullptr;
    }
    return &member->second;
  }

  // The policy sees the path of the innermost open object, which is only built when a key repeats.
  bool may_repeat_key(const std::string& key) const {
    if (!keys_may_repeat_) return false;
    std::vector<JsonPathStep> path;
    path.reserve(open_.size() - 1);
    for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
      const OpenContainer& parent = open_[i];
      if (parent.value->is_object()) {
        path.emplace_back(parent.member->first);
      } else {
        path.emplace_back(parent.value->size() - 1);
      }
    }
    return keys_may_repeat_(std::span<const JsonPathStep>(path), key);
  }

  template <class T>
  bool read_literal(std::string_view literal, json& slot, T value) {
    if (!text_.substr(pos_).starts_with(literal)) return fail_at("invalid literal");
    pos_ += literal.size();
    slot = value;
    return true;
  }

  // Checks the number against the JSON grammar, then converts it the way nlohmann does: unsigned
  // or signed 64-bit integers where they fit, floating point otherwise, refusing infinity.
  bool read_number(json& slot) {
    const std::size_t start = pos_;
    take('-');
    if (!take('0')) {
      if (at_end() || text_[pos_] < '1' || text_[pos_] > '9') return fail_at("expected a value");
      skip_digits();
    }
    if (take('.') && !skip_digits()) return fail_at("expected a digit after '.'");
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!skip_digits()) return fail_at("expected a digit in the exponent");
    }
    const std::string_view number = text_.substr(start, pos_ - start);
    slot = json::parse(number.begin(), number.end(), nullptr, /*allow_exceptions=*/false);
    if (slot.is_discarded()) {
      pos_ = start;
      return fail_at("number out of range");
    }
    return true;
  }

  // Reads the rest of a string whose opening quote has been taken, unescaping it into `out`.
  bool read_string_body(std::string& out) {
    for (;;) {
      const std::size_t run = pos_;
      std::size_t end = pos_;
      while (end < text_.size() && kPlainStringBytes[static_cast<unsigned char>(text_[end])]) ++end;
      out.append(text_, run, end - run);
      pos_ = end;
      if (at_end()) return fail_at("unterminated string");
      const auto byte = static_cast<unsigned char>(text_[pos_]);
      if (byte == '"') {
        ++pos_;
        return true;
      }
      if (byte == '\\') {
        if (!read_escape(out)) return false;
      } else if (byte < 0x20) {
        return fail_at("control character in string");
      } else if (!read_utf8_sequence(out)) {
        return false;
      }
    }
  }

  bool read_escape(std::string& out) {
    const std::size_t start = pos_++;
    if (at_end()) return fail_at("unterminated string");
    switch (text_[pos_++]) {
      case '"':
        out.push_back('"');
        return true;
      case '\\':
        out.push_back('\\');
        return true;
      case '/':
        out.push_back('/');
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        pos_ = start;
        return fail_at("invalid escape");
    }
    std::uint32_t code_point = 0;
    if (!read_hex4(code_point)) return false;
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
      return fail_at("low surrogate without a high surrogate");
    }
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!take('\\') || !take('u') || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF) {
        return fail_at("high surrogate without a low surrogate");
      }
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code_point);
    return true;
  }

  bool read_hex4(std::uint32_t& value) {
    if (text_.size() - pos_ < 4) return fail_at("expected four hex digits");
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(text_[pos_ + i]);
      if (digit < 0) return fail_at("expected four hex digits");
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    pos_ += 4;
    return true;
  }

  // One well-formed multi-byte UTF-8 sequence (no overlong forms, surrogates or code points
  // past U+10FFFF).
  bool read_utf8_sequence(std::string& out) {
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    std::size_t continuation = 0;
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) second_min = 0xA0;
      if (lead == 0xED) second_max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) second_min = 0x90;
      if (lead == 0xF4) second_max = 0x8F;
    } else {
      return fail_at("ill-formed UTF-8");
    }
    if (text_.size() - pos_ <= continuation) return fail_at("ill-formed UTF-8");
    for (std::size_t i = 1; i <= continuation; ++i) {
      const auto byte = static_cast<unsigned char>(text_[pos_ + i]);
      const unsigned char min = i == 1 ? second_min : 0x80;
      const unsigned char max = i == 1 ? second_max : 0xBF;
      if (byte < min || byte > max) return fail_at("ill-formed UTF-8");
    }
    out.append(text_, pos_, continuation + 1);
    pos_ += continuation + 1;
    return true;
  }

  bool skip_digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool take(char c) {
    if (at_end() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool at_end() const { return pos_ == text_.size(); }

  bool fail_at(std::string_view what) {
    error_ = std::string(what) + " at byte " + std::to_string(pos_);
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  const RepeatedKeyPolicy& keys_may_repeat_;
  std::vector<OpenContainer> open_;
  std::string error_;
};

}  // namespace

template <class Json>
Result<Json> parse_strict_json(std::string_view text, const RepeatedKeyPolicy& keys_may_repeat) {
  return StrictParser<Json>(text, keys_may_repeat).parse();
}

template Result<nlohmann::json> parse_strict_json(std::string_view, const RepeatedKeyPolicy&);
template Result<nlohmann::ordered_json> parse_strict_json(std::string_view,
                                                          const RepeatedKeyPolicy&);

std::string repeated_key_error(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

}  // namespace quill::json
