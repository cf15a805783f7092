/*
 * Reads and writes JSON text without building a tree. The reader walks the input with one
 * position, pos_: callers ask for the kind of value they expect, containers are opened and then
 * stepped through item by item, and each step returns false once something fails, with the first
 * error kept in err_. The writer gathers output in a small buffer and moves it to the target
 * string when the buffer fills or is flushed. Both sides share the UTF-8 check, and the read_json
 * and write_json overloads map basic C++ types onto them.
 */
#include "files/io/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/utf8.h"

namespace io {

std::string ReadError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at s[i] (a non-ASCII lead byte), or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len;
  char32_t min;
  char32_t cp;
  // 0xC0 and 0xC1 are left out because they could only lead overlong forms of ASCII, and leads
  // above 0xF4 would pass U+10FFFF. The payload bits of the lead byte start the code point.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  // Written as a subtraction from the size, which needs i to lie inside the text.
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms: E0 80 80 has the right shape but decodes to 0, below
  // 0x800. Surrogates are refused too, as UTF-8 may not carry them.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// True when s[i] leads a UTF-8 sequence that the end of the text cuts short.
bool cut_utf8_sequence(std::string_view s, std::size_t i) {
  // Asked only after utf8_sequence has returned 0, to choose between an end-of-text error and a
  // bad-byte error. A text ending in E2 82 is cut short: the lead promises three bytes, two
  // remain, and the second is a proper continuation byte.
  const auto b0 = static_cast<unsigned char>(s[i]);
  const std::size_t len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3
                          : b0 >= 0xF0 && b0 <= 0xF4                              ? 4
                                                                                  : 0;
  if (len == 0 || s.size() - i >= len) return false;
  for (std::size_t k = i + 1; k < s.size(); ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
  return true;
}

// A float for messages: shortest form, whole values with ".0".
std::string float_text(double d) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, res.ptr);
  // "3" becomes "3.0", while "1e+30" already shows that it is a float. The 'n' in the set keeps
  // "inf" and "nan" from gaining a decimal.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string quoted_for_message(std::string_view v) {
  std::string s = "\"";
  for (char ch : v) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          s += "\\u{";
          if (c >= 0x10) s += hex[c >> 4];
          s += hex[c & 15];
          s += '}';
        } else {
          s += ch;
        }
    }
  }
  s += '"';
  return s;
}

// A parsed number in the narrowest kind that holds it. kind tells which of u, i and d is
// meaningful; text is a view of the digits in the input, so a reader can convert them again to
// another type.
struct JsonReader::Number {
  enum Kind { Unsigned, Negative, Float } kind = Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0.0;
  std::string_view text;
  std::string found() const {
    switch (kind) {
      case Unsigned: return "integer `" + std::to_string(u) + "`";
      case Negative: return "integer `" + std::to_string(i) + "`";
      case Float: break;
    }
    return "floating point `" + float_text(d) + "`";
  }
};

// Records the error and returns false in every case, so callers can write "return fail(...)". A
// later failure while unwinding does not replace the first one. Line and column are worked out
// here by rescanning from the start, which keeps the normal path free of line counting.
bool JsonReader::fail(std::string message) {
  if (err_) return false;
  // pos_ may have been stepped past the end by a caller, so it is clamped before use.
  const std::size_t end = pos_ < s_.size() ? pos_ : s_.size();
  ReadError e;
  e.message = std::move(message);
  std::size_t line_start = 0;
  // A line ends at a line feed, a carriage return followed by one, or a
  // lone carriage return (files with old Mac line ends).
  for (std::size_t k = 0; k < end; ++k) {
    const bool cr_alone = s_[k] == '\r' && (k + 1 >= s_.size() || s_[k + 1] != '\n');
    if (s_[k] == '\n' || cr_alone) {
      ++e.line;
      line_start = k + 1;
    }
  }
  // The column counts bytes, not characters. Callers usually step over the offending byte first,
  // which makes it count from one: in "[1 x" the error is raised with pos_ at 4, and x is the
  // fourth byte.
  e.column = end - line_start;
  err_ = std::move(e);
  return false;
}

// Skips white space and returns the next byte without taking it, or -1 at the end. The cast to
// unsigned char keeps a byte such as 0xFF from being mistaken for that -1.
int JsonReader::peek() {
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
    ++pos_;
  }
  return -1;
}

bool JsonReader::expect_value(int& c) {
  c = peek();
  if (c < 0) return fail("EOF while parsing a value");
  return true;
}

bool JsonReader::finish() {
  if (peek() < 0) return true;
  // Steps over the extra byte so that the reported column names it.
  ++pos_;
  return fail("trailing characters");
}

// Counts one more open container; leave() is the counterpart when it closes. The container that
// brings the depth to kJsonDepthLimit is itself refused, which also bounds the recursion of
// skip_value.
bool JsonReader::enter() {
  if (++depth_ >= kJsonDepthLimit) return fail("recursion limit exceeded");
  return true;
}

// Takes the word from its first letter, which callers have only peeked at. What follows is not
// checked here: in "truex" the x is left for the next step to refuse.
bool JsonReader::parse_literal(std::string_view word) {
  for (char w : word) {
    if (pos_ >= s_.size()) return fail("EOF while parsing a value");
    if (s_[pos_++] != w) return fail("expected ident");
  }
  return true;
}

// The result is a view either of the input or of scratch_. In the second case the next string with
// an escape overwrites it, so a caller must use or copy it before reading on.
bool JsonReader::parse_string(std::string_view& out) {
  // pos_ stands after the opening quotation mark. Plain runs are taken as
  // views of the text; escapes switch to the scratch buffer.
  const std::size_t start = pos_;
  // Start of the run not yet copied to scratch_. For ab\ncd the backslash copies "ab", the escape
  // adds a line feed, seg moves to the c, and the closing quote appends "cd".
  std::size_t seg = pos_;
  bool copied = false;
  for (;;) {
    if (pos_ >= s_.size()) return fail("EOF while parsing a string");
    const auto c = static_cast<unsigned char>(s_[pos_]);
    if (c == '"') {
      if (copied) {
        scratch_.append(s_.substr(seg, pos_ - seg));
        out = scratch_;
      } else {
        out = s_.substr(start, pos_ - start);
      }
      ++pos_;
      return true;
    }
    if (c == '\\') {
      if (!copied) {
        // assign rather than append, since scratch_ may still hold an earlier string.
        scratch_.assign(s_.substr(start, pos_ - start));
        copied = true;
      } else {
        scratch_.append(s_.substr(seg, pos_ - seg));
      }
      ++pos_;
      if (pos_ >= s_.size()) return fail("EOF while parsing a string");
      const char e = s_[pos_++];
      switch (e) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u': {
          auto hex4 = [&](char32_t& v) {
            v = 0;
            for (int k = 0; k < 4; ++k) {
              if (pos_ >= s_.size()) return fail("EOF while parsing a string");
              const int h = hex_value(s_[pos_++]);
              if (h < 0) return fail("invalid escape");
              v = (v << 4) | static_cast<char32_t>(h);
            }
            return true;
          };
          char32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The length test comes first so that both bytes exist before they are looked at.
            if (s_.size() - pos_ < 2 || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
              return fail("lone leading surrogate in hex escape");
            pos_ += 2;
            char32_t lo;
            if (!hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          base::append_utf8(scratch_, cp);
          break;
        }
        default:
          return fail("invalid escape");
      }
      seg = pos_;
      continue;
    }
    if (c < 0x20) {
      ++pos_;
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c < 0x80) {
      ++pos_;
      continue;
    }
    const std::size_t len = utf8_sequence(s_, pos_);
    if (len == 0) {
      if (cut_utf8_sequence(s_, pos_)) {
        // Moves to the end so that the error points where the text stops, not at the lead byte.
        pos_ = s_.size();
        return fail("EOF while parsing a string");
      }
      ++pos_;
      return fail("invalid unicode code point");
    }
    pos_ += len;
  }
}

// Checks the JSON number grammar without computing a value. pos_ must stand on a '-' or a digit,
// so the first access is in range. integer turns false at a point or an exponent, even for a whole
// value such as 1e2.
bool JsonReader::scan_number(std::string_view& text, bool& integer) {
  const std::size_t start = pos_;
  const bool negative = s_[pos_] == '-';
  if (negative) ++pos_;
  auto at_end = [&] { return pos_ >= s_.size(); };
  if (at_end()) return fail("EOF while parsing a value");
  if (s_[pos_] == '0') {
    ++pos_;
    // A leading zero must stand alone before the point or exponent: 0.5 passes, 012 is refused.
    if (!at_end() && is_digit(s_[pos_])) {
      ++pos_;
      return fail("invalid number");
    }
  } else if (is_digit(s_[pos_])) {
    while (!at_end() && is_digit(s_[pos_])) ++pos_;
  } else {
    ++pos_;
    return fail("invalid number");
  }
  integer = true;
  if (!at_end() && s_[pos_] == '.') {
    integer = false;
    ++pos_;
    if (at_end()) return fail("EOF while parsing a value");
    if (!is_digit(s_[pos_])) {
      ++pos_;
      return fail("invalid number");
    }
    while (!at_end() && is_digit(s_[pos_])) ++pos_;
  }
  if (!at_end() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    integer = false;
    ++pos_;
    if (!at_end() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
    if (at_end()) return fail("EOF while parsing a value");
    if (!is_digit(s_[pos_])) {
      ++pos_;
      return fail("invalid number");
    }
    while (!at_end() && is_digit(s_[pos_])) ++pos_;
  }
  text = s_.substr(start, pos_ - start);
  return true;
}

// Tries 64-bit integers first and falls back to a double when the text has a fraction or exponent,
// or does not fit. 18446744073709551615 stays Unsigned; one more makes it a Float, which the
// integer readers then refuse as a wrong type.
bool JsonReader::parse_number(Number& n) {
  bool integer = true;
  if (!scan_number(n.text, integer)) return false;
  const bool negative = n.text.front() == '-';
  const char* first = n.text.data();
  const char* last = first + n.text.size();
  if (integer) {
    if (!negative) {
      auto r = std::from_chars(first, last, n.u);
      if (r.ec == std::errc()) {
        n.kind = Number::Unsigned;
        return true;
      }
    } else {
      auto r = std::from_chars(first, last, n.i);
      if (r.ec == std::errc()) {
        // "-0" counts as the unsigned zero, so unsigned readers accept it. The sign is not lost to
        // read_f32, which converts from the text again.
        n.kind = n.i == 0 ? Number::Unsigned : Number::Negative;
        n.u = 0;
        return true;
      }
    }
  }
  n.kind = Number::Float;
  auto r = std::from_chars(first, last, n.d);
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the magnitude of the first nonzero digit.
    long exp10 = 0;
    std::size_t k = negative ? 1 : 0;
    long int_digits = 0;
    bool seen_nonzero = false;
    long lead = 0;  // decimal exponent of the first nonzero digit
    for (; k < n.text.size() && is_digit(n.text[k]); ++k) {
      if (n.text[k] != '0' && !seen_nonzero) {
        seen_nonzero = true;
        lead = 0;
      }
      if (seen_nonzero) ++int_digits;
    }
    // Zeros before the first nonzero digit were not counted, so 123 gives three digits and an
    // exponent of 2.
    if (seen_nonzero) lead = int_digits - 1;
    if (k < n.text.size() && n.text[k] == '.') {
      ++k;
      long frac_pos = 0;
      for (; k < n.text.size() && is_digit(n.text[k]); ++k) {
        ++frac_pos;
        if (!seen_nonzero && n.text[k] != '0') {
          seen_nonzero = true;
          lead = -frac_pos;
        }
      }
    }
    if (k < n.text.size() && (n.text[k] == 'e' || n.text[k] == 'E')) {
      ++k;
      bool eneg = false;
      // scan_number has made sure that a digit follows the 'e' and its sign, so these accesses
      // stay inside the text.
      if (n.text[k] == '+' || n.text[k] == '-') eneg = n.text[k++] == '-';
      for (; k < n.text.size(); ++k) {
        // Further digits are ignored once the exponent is this large, so exp10 stays below
        // 1000000000 and cannot overflow a 32-bit long.
        if (exp10 < 100000000) exp10 = exp10 * 10 + (n.text[k] - '0');
      }
      if (eneg) exp10 = -exp10;
    }
    if (seen_nonzero && lead + exp10 > 0) return fail("number out of range");
    // An underflow keeps its sign, as -0.0.
    n.d = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return fail("invalid number");
  }
  return true;
}

// Names the value at hand for an error message and moves past its first token, which is where the
// error is then reported. A malformed value fails here with its own syntax error, and callers let
// that one stand instead of a type error.
bool JsonReader::describe_value(std::string& found) {
  int c;
  if (!expect_value(c)) return false;
  switch (c) {
    case '"': {
      ++pos_;
      std::string_view v;
      if (!parse_string(v)) return false;
      found = "string " + quoted_for_message(v);
      return true;
    }
    case 't':
    case 'f': {
      if (!parse_literal(c == 't' ? "true" : "false")) return false;
      found = c == 't' ? "boolean `true`" : "boolean `false`";
      return true;
    }
    case 'n':
      if (!parse_literal("null")) return false;
      found = "null";
      return true;
    // The opening bracket is taken, as the closing quote of a string is, so
    // that every kind of value reports the place just past its first token.
    case '[':
      ++pos_;
      found = "sequence";
      return true;
    case '{':
      ++pos_;
      found = "map";
      return true;
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!parse_number(n)) return false;
        found = n.found();
        return true;
      }
      ++pos_;
      return fail("expected value");
  }
}

// Returns false on both paths, so a reader can end with it directly.
bool JsonReader::invalid_type(std::string_view expected) {
  std::string found;
  if (!describe_value(found)) return false;
  return fail("invalid type: " + found + ", expected " + std::string(expected));
}

bool JsonReader::invalid_value(std::string_view found, std::string_view expected) {
  return fail("invalid value: " + std::string(found) + ", expected " + std::string(expected));
}

bool JsonReader::read_null() {
  int c;
  if (!expect_value(c)) return false;
  if (c != 'n') return invalid_type("unit");
  return parse_literal("null");
}

bool JsonReader::read_bool(bool& v, std::string_view expected) {
  int c;
  if (!expect_value(c)) return false;
  if (c == 't') {
    v = true;
    return parse_literal("true");
  }
  if (c == 'f') {
    v = false;
    return parse_literal("false");
  }
  return invalid_type(expected);
}

bool JsonReader::read_string(std::string& v, std::string_view expected) {
  std::string_view view;
  if (!read_string_view(view, expected)) return false;
  // The copy is needed because the view may lie in scratch_, which later strings reuse.
  v.assign(view);
  return true;
}

bool JsonReader::read_string_view(std::string_view& v, std::string_view expected) {
  int c;
  if (!expect_value(c)) return false;
  if (c != '"') return invalid_type(expected);
  ++pos_;
  return parse_string(v);
}

bool JsonReader::unexpected_value() {
  ++pos_;
  return fail("expected value");
}

// Parses twice. parse_number checks the syntax and refuses values beyond a double; the text is
// then converted straight to float, which avoids rounding first to double and then to float.
bool JsonReader::read_f32(float& v, std::string_view expected) {
  int c;
  if (!expect_value(c)) return false;
  if (c != '-' && !is_digit(c)) return invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  const char* first = n.text.data();
  // Cleared for each number that parses, so a caller has to look at the flag before the next float
  // is read.
  f32_out_of_range_ = false;
  auto r = std::from_chars(first, first + n.text.size(), v);
  if (r.ec == std::errc()) return true;
  // Out of the float range: overflow gives the largest finite value of its
  // sign (an infinity could not be written back), underflow the nearest tiny
  // value, as narrowing the double would.
  const double d = n.kind == Number::Unsigned   ? static_cast<double>(n.u)
                   : n.kind == Number::Negative ? static_cast<double>(n.i)
                                                : n.d;
  const float max = std::numeric_limits<float>::max();
  // Both comparisons can fail together only for a NaN.
  if (!(d <= max) && !(d >= -static_cast<double>(max)))
    v = 0.0f;
  else if (d > max)
    v = max;
  else if (d < -static_cast<double>(max))
    v = -max;
  else
    v = static_cast<float>(d);
  if (std::isinf(v)) v = std::signbit(v) ? -max : max;
  // 1e39 is clamped to the largest float and sets the flag; 1e-50 becomes zero and leaves it
  // clear. A text that converts to the largest float without a range error has already returned
  // above, also with the flag clear.
  f32_out_of_range_ = v == max || v == -max;
  return true;
}

// Accepts whole numbers up to max and leaves v untouched on failure. For a u8, 256 and -1 are
// invalid values, while 1.0 is an invalid type because it was written as a float.
bool JsonReader::read_unsigned(std::uint64_t& v, std::uint64_t max, std::string_view expected) {
  int c;
  if (!expect_value(c)) return false;
  if (c != '-' && !is_digit(c)) return invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  if (n.kind == Number::Float)
    return fail("invalid type: " + n.found() + ", expected " + std::string(expected));
  if (n.kind == Number::Negative || n.u > max) return invalid_value(n.found(), expected);
  v = n.u;
  return true;
}

// Each sign is checked against one bound only, which relies on min being zero or less and max zero
// or more. The cast of max to unsigned below needs that as well.
bool JsonReader::read_signed(std::int64_t& v, std::int64_t min, std::int64_t max,
                             std::string_view expected) {
  int c;
  if (!expect_value(c)) return false;
  if (c != '-' && !is_digit(c)) return invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  if (n.kind == Number::Float)
    return fail("invalid type: " + n.found() + ", expected " + std::string(expected));
  if (n.kind == Number::Unsigned) {
    if (n.u > static_cast<std::uint64_t>(max)) return invalid_value(n.found(), expected);
    v = static_cast<std::int64_t>(n.u);
  } else {
    if (n.i < min) return invalid_value(n.found(), expected);
    v = n.i;
  }
  return true;
}

bool JsonReader::skip_value() {
  int c;
  if (!expect_value(c)) return false;
  return skip_value_at(c);
}

// Discards a value but still checks its syntax, strings and escapes included. Nested containers
// recurse through skip_value, and the depth count taken by begin_array and begin_object ends
// runaway nesting with an error.
bool JsonReader::skip_value_at(int c) {
  switch (c) {
    case '"': {
      ++pos_;
      std::string_view v;
      return parse_string(v);
    }
    case 't': return parse_literal("true");
    case 'f': return parse_literal("false");
    case 'n': return parse_literal("null");
    case '[': {
      if (!begin_array()) return false;
      for (bool first = true;; first = false) {
        bool has;
        if (!next_element(has, first)) return false;
        if (!has) return true;
        if (!skip_value()) return false;
      }
    }
    case '{': {
      if (!begin_object()) return false;
      for (bool first = true;; first = false) {
        bool has;
        std::string_view key;
        if (!next_key(key, has, first)) return false;
        if (!has) return true;
        if (!colon() || !skip_value()) return false;
      }
    }
    default:
      if (c == '-' || is_digit(c)) {
        // Skipped numbers are only scanned: their size does not matter.
        std::string_view text;
        // 1e999 can therefore be skipped, although parse_number would refuse it as out of range.
        bool integer;
        return scan_number(text, integer);
      }
      ++pos_;
      return fail("expected value");
  }
}

bool JsonReader::begin_array() {
  // At the end of the text peek gives -1, which also lands in invalid_type and is reported there
  // as an end-of-file error.
  if (peek() != '[') return invalid_type("a sequence");
  ++pos_;
  return enter();
}

bool JsonReader::begin_object() {
  if (peek() != '{') return invalid_type("a map");
  ++pos_;
  return enter();
}

// Before an element or a key: the closing bracket ends the container; after
// the first item a comma must come before the next.
bool JsonReader::next_item(char close, bool& has, bool first) {
  // The caller passes first as true once per container, then false. For [1,2] the first call stops
  // at 1, the second takes the comma and stops at 2, and the third takes the bracket, leaves the
  // depth level and sets has to false. When the call fails, has may be unset.
  const bool list = close == ']';
  const char* eof = list ? "EOF while parsing a list" : "EOF while parsing an object";
  int c = peek();
  if (c < 0) return fail(eof);
  if (c == close) {
    ++pos_;
    leave();
    has = false;
    return true;
  }
  if (!first) {
    if (c != ',') {
      ++pos_;
      return fail(list ? "expected `,` or `]`" : "expected `,` or `}`");
    }
    ++pos_;
    c = peek();
    if (c == close) {
      ++pos_;
      return fail("trailing comma");
    }
    // After a comma in a list a value is due, so the message differs from the one for an object.
    if (c < 0) return fail(list ? "EOF while parsing a value" : eof);
  }
  has = true;
  return true;
}

bool JsonReader::next_element(bool& has, bool first) { return next_item(']', has, first); }

// Closes an array whose elements the caller has read by count, without next_element. Anything but
// the bracket is an error; a comma directly before the bracket gets its own message.
bool JsonReader::end_array() {
  int c = peek();
  if (c < 0) return fail("EOF while parsing a list");
  ++pos_;
  if (c == ']') {
    leave();
    return true;
  }
  if (c == ',' && peek() == ']') {
    ++pos_;
    return fail("trailing comma");
  }
  return fail("trailing characters");
}

bool JsonReader::next_key(std::string_view& key, bool& has, bool first) {
  // A clean end of the object returns true with has false and key unset; a failure returns false.
  // Callers need to test both.
  if (!next_item('}', has, first) || !has) return !failed();
  const int c = peek();
  ++pos_;
  if (c != '"') return fail("key must be a string");
  // The key can be a view of scratch_, so it has to be compared or copied before a string value is
  // read.
  return parse_string(key);
}

bool JsonReader::colon() {
  const int c = peek();
  if (c < 0) return fail("EOF while parsing an object");
  ++pos_;
  if (c != ':') return fail("expected `:`");
  return true;
}

// Closes an object after its single entry has been read by the caller. A comma is refused like any
// other byte, so a second key cannot follow.
bool JsonReader::end_variant_object() {
  const int c = peek();
  if (c < 0) return fail("EOF while parsing an object");
  ++pos_;
  if (c != '}') return fail("expected value");
  leave();
  return true;
}

// ---------------------------------------------------------------- writing

namespace {

// Room enough for any float's text: a sign, sixteen digits before the point
// and ".0", or nine digits with "0.0000" before them, or an exponent form.
constexpr std::size_t kF32TextMax = 32;

// Writes the text of a float at dst and returns its length: the shortest
// decimal that reads back as the same value, keeping one decimal on whole
// values; a non-finite value as 0.0.
std::size_t format_f32(char* dst, float v) {
  // dst must have room for kF32TextMax bytes; no terminating zero is written.
  char* o = dst;
  if (!std::isfinite(v)) {
    std::memcpy(o, "0.0", 3);
    return 3;
  }
  // The shortest round-trip digits come from to_chars in scientific form,
  // "d.ddde±XX"; they are laid out again as plain decimals where that reads
  // well.
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const char* p = buf;
  const char* const end = res.ptr;
  if (*p == '-') {
    *o++ = '-';
    ++p;
  }
  // Ample room: the shortest round-trip form of a float needs at most nine significant digits.
  char digits[16];
  std::size_t n = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  ++p;  // the 'e'
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int exp = 0;
  for (; p < end; ++p) exp = exp * 10 + (*p - '0');
  if (negative) exp = -exp;
  while (n > 1 && digits[n - 1] == '0') --n;
  // Zero is handled apart, after the sign has been written, so a negative zero comes out as
  // "-0.0".
  if (n == 1 && digits[0] == '0') {
    std::memcpy(o, "0.0", 3);
    return static_cast<std::size_t>(o + 3 - dst);
  }
  // value = 0.d1d2...dn x 10^point
  const int point = exp + 1;
  // The layout depends on where the point falls among the digits. 12.5 has digits 125 and point 2,
  // so it is split inside them; 0.05 has digit 5 and point -1, so one zero follows "0.".
  const int count = static_cast<int>(n);
  // Whole values are padded with zeros: 1500 has digits 15 and point 4, which gives "1500.0". Past
  // sixteen places the exponent form takes over.
  if (point >= count && point <= 16) {
    std::memcpy(o, digits, n);
    o += n;
    std::memset(o, '0', static_cast<std::size_t>(point - count));
    o += point - count;
    *o++ = '.';
    *o++ = '0';
  } else if (point > 0 && point < count) {
    std::memcpy(o, digits, static_cast<std::size_t>(point));
    o += point;
    *o++ = '.';
    std::memcpy(o, digits + point, static_cast<std::size_t>(count - point));
    o += count - point;
  } else if (point <= 0 && point > -5) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<std::size_t>(-point));
    o += -point;
    std::memcpy(o, digits, n);
    o += n;
  } else {
    *o++ = digits[0];
    // Reached for very large or very small values: 1e17 is written as "1e17" and 0.00000015 as
    // "1.5e-7", without a plus sign or padding zeros in the exponent.
    if (n > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, n - 1);
      o += n - 1;
    }
    *o++ = 'e';
    o = std::to_chars(o, o + 8, point - 1).ptr;
  }
  return static_cast<std::size_t>(o - dst);
}

// Appends a JSON string with its quotation marks to a sink that takes runs
// of bytes and single bytes; bytes that are not UTF-8 are replaced by U+FFFD.
template <class Sink>
void escape_json_string(Sink& out, std::string_view v) {
  static const char* hex = "0123456789abcdef";
  out.put('"');
  std::size_t i = 0;
  while (i < v.size()) {
    // Plain printable ASCII is copied in runs.
    std::size_t run = i;
    while (run < v.size()) {
      const auto b = static_cast<unsigned char>(v[run]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++run;
    }
    if (run > i) {
      out.put(v.data() + i, run - i);
      i = run;
      // The run may have reached the end, and v[i] below would then lie outside the text.
      if (i == v.size()) break;
    }
    const auto c = static_cast<unsigned char>(v[i]);
    if (c >= 0x80) {
      const std::size_t len = utf8_sequence(v, i);
      if (len == 0) {
        // One replacement is written per bad byte and only that byte is skipped, so the text after
        // it survives: a, FF, b becomes a, U+FFFD, b.
        out.put("\xEF\xBF\xBD", 3);
        ++i;
      } else {
        out.put(v.data() + i, len);
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"': out.put("\\\"", 2); break;
      case '\\': out.put("\\\\", 2); break;
      case '\b': out.put("\\b", 2); break;
      case '\t': out.put("\\t", 2); break;
      case '\n': out.put("\\n", 2); break;
      case '\f': out.put("\\f", 2); break;
      case '\r': out.put("\\r", 2); break;
      default:
        if (c < 0x20) {
          const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
          out.put(u, 6);
        } else {
          out.put(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.put('"');
}

// Gives a plain string the two put forms that escape_json_string needs; JsonWriter offers the same
// pair. It holds a reference, so the string must outlive it.
struct StringSink {
  std::string& s;
  void put(const char* p, std::size_t n) { s.append(p, n); }
  void put(char c) { s += c; }
};

}  // namespace

// Asks Linux to back a big buffer with large pages. This is a hint about memory only: the contents
// do not change, and elsewhere the call does nothing.
void prefer_large_pages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only the whole large pages inside the buffer; a failure is harmless.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  if (bytes < 4 * kLargePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The start is rounded up and the end down, so memory outside the buffer is not included. A 10
  // MiB buffer starting at 3 MiB yields the range from 4 to 12 MiB.
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void reserve_text(std::string& out, std::size_t bytes) {
  out.reserve(bytes);
  // data() is read after reserve, which may have moved the buffer, and capacity() covers any extra
  // room the string took. Text that outgrows the reserve moves to a new block without this hint.
  prefer_large_pages(out.data(), out.capacity());
}

void append_f32(std::string& out, float v) {
  char buf[kF32TextMax];
  out.append(buf, format_f32(buf, v));
}

void append_json_string(std::string& out, std::string_view v) {
  StringSink sink{out};
  escape_json_string(sink, v);
}

// Phrases a list of names for the "expected" part of an error: `a` for one, `a` or `b` for two,
// and one of `a`, `b`, `c` from three on.
std::string expected_one_of(const std::string_view* names, std::size_t count) {
  std::string s;
  if (count == 0) return "there are no variants";
  if (count == 1) return "`" + std::string(names[0]) + "`";
  if (count == 2)
    return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  s = "one of ";
  for (std::size_t k = 0; k < count; ++k) {
    if (k) s += ", ";
    s += '`';
    s += names[k];
    s += '`';
  }
  return s;
}

// Until this runs, the target string lacks the last held_ bytes of the output.
void JsonWriter::flush() {
  if (held_ == 0) return;
  out_.append(buf_, held_);
  held_ = 0;
}

void JsonWriter::put(const char* p, std::size_t n) {
  // held_ does not exceed the buffer size, so the subtraction cannot wrap. The held bytes go out
  // first, which keeps the order; a piece as large as the whole buffer then bypasses it.
  if (sizeof buf_ - held_ < n) {
    flush();
    if (n >= sizeof buf_) {
      out_.append(p, n);
      return;
    }
  }
  std::memcpy(buf_ + held_, p, n);
  held_ += n;
}

void JsonWriter::put_string(std::string_view v) { escape_json_string(*this, v); }

void JsonWriter::begin_object() {
  separate();
  put('{');
  // comma_ is cleared after an opening bracket and after a key's colon, the places where the next
  // item takes no comma.
  comma_ = false;
  // Remembers the deepest nesting reached; the writer itself does not refuse any depth here.
  if (++depth_ > max_depth_) max_depth_ = depth_;
}

void JsonWriter::end_object() {
  put('}');
  --depth_;
  done();
}

void JsonWriter::begin_array() {
  separate();
  put('[');
  comma_ = false;
  if (++depth_ > max_depth_) max_depth_ = depth_;
}

void JsonWriter::end_array() {
  put(']');
  --depth_;
  done();
}

// Ends without done(), since the entry is complete only once its value has been written.
void JsonWriter::key(std::string_view k) {
  separate();
  put_string(k);
  put(':');
  comma_ = false;
}

void JsonWriter::null() {
  separate();
  put("null", 4);
  done();
}

void JsonWriter::boolean(bool v) {
  separate();
  if (v)
    put("true", 4);
  else
    put("false", 5);
  done();
}

void JsonWriter::f32(float v) {
  separate();
  // The text is formatted straight into the buffer: room is requested for the longest form, then
  // held_ grows by the length actually used.
  char* at = room(kF32TextMax);
  held_ += format_f32(at, v);
  done();
}

void JsonWriter::u64(std::uint64_t v) {
  separate();
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of space.
  char* at = room(24);
  held_ += static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at);
  done();
}

void JsonWriter::i64(std::int64_t v) {
  separate();
  char* at = room(24);
  // The most negative value takes 20 bytes, sign included.
  held_ += static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at);
  done();
}

void JsonWriter::string(std::string_view v) {
  separate();
  put_string(v);
  done();
}

// ---------------------------------------------------------------- basic kinds

bool read_json(JsonReader& r, bool& v) { return r.read_bool(v, "a boolean"); }
bool read_json(JsonReader& r, float& v) { return r.read_f32(v, "f32"); }
bool read_json(JsonReader& r, std::string& v) { return r.read_string(v, "a string"); }

// The narrow types read through a 64-bit temporary with their own maximum, so the cast loses
// nothing and v keeps its old value on failure.
bool read_json(JsonReader& r, std::uint8_t& v) {
  std::uint64_t u;
  if (!r.read_unsigned(u, 0xFF, "u8")) return false;
  v = static_cast<std::uint8_t>(u);
  return true;
}
bool read_json(JsonReader& r, std::uint16_t& v) {
  std::uint64_t u;
  if (!r.read_unsigned(u, 0xFFFF, "u16")) return false;
  v = static_cast<std::uint16_t>(u);
  return true;
}
bool read_json(JsonReader& r, std::uint32_t& v) {
  std::uint64_t u;
  if (!r.read_unsigned(u, 0xFFFFFFFFu, "u32")) return false;
  v = static_cast<std::uint32_t>(u);
  return true;
}
bool read_json(JsonReader& r, std::uint64_t& v) {
  return r.read_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64");
}
bool read_json(JsonReader& r, std::int32_t& v) {
  std::int64_t i;
  if (!r.read_signed(i, std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), "i32"))
    return false;
  v = static_cast<std::int32_t>(i);
  return true;
}

void write_json(JsonWriter& w, bool v) { w.boolean(v); }
void write_json(JsonWriter& w, float v) { w.f32(v); }
// Goes through u64 so that a byte is written as a number, not as a character.
void write_json(JsonWriter& w, std::uint8_t v) { w.u64(v); }
void write_json(JsonWriter& w, std::uint16_t v) { w.u64(v); }
void write_json(JsonWriter& w, std::uint32_t v) { w.u64(v); }
void write_json(JsonWriter& w, std::uint64_t v) { w.u64(v); }
void write_json(JsonWriter& w, std::int32_t v) { w.i64(v); }
void write_json(JsonWriter& w, const std::string& v) { w.string(v); }

// Overlong forms, surrogates and cut sequences all count as invalid, as utf8_sequence returns 0
// for them. An empty text is valid.
bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8_sequence(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Valid sequences are copied whole and each bad byte is replaced by itself, so a text ending in E2
// 82 gains two U+FFFD. The result can be up to three times as long as the input, beyond the first
// reserve.
std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8_sequence(s, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace io
