#pragma once
// A streaming JSON reader that tracks its place in the text and stops at the
// first error, and a compact JSON writer. Saved records are read straight
// from the characters into their fields; no document tree is built.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace io {

// The first failure of a read: its message and the place where the reader
// stopped (line from 1, column counted in bytes of that line).
struct ReadError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;
  // "{message} at line {line} column {column}"
  std::string text() const;
};

// A value read, or the first failure with its place in the text.
template <class T>
using ReadResult = base::Result<T, ReadError>;

// Most arrays and objects that may be open at once, plus one: opening the
// 128th fails with "recursion limit exceeded".
inline constexpr int kJsonDepthLimit = 128;

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}
  // The reader keeps a view of the text: a temporary string would not outlive it.
  explicit JsonReader(std::string&&) = delete;

  // Records the first error at the current place and returns false.
  bool fail(std::string message);
  bool failed() const { return err_.has_value(); }
  const ReadError& error() const { return *err_; }
  std::size_t offset() const { return pos_; }

  // Skips whitespace; the next byte, or -1 at the end of the text.
  int peek();
  // Fails with "EOF while parsing a value" at the end of the text.
  bool expect_value(int& c);
  // After the top-level value: only whitespace may follow.
  bool finish();

  // Scalars. Each skips whitespace first and consumes exactly one value.
  bool read_null();                       // the literal null
  bool read_bool(bool& v, std::string_view expected);
  bool read_string(std::string& v, std::string_view expected);
  // A string as a view that stays valid until the next string is read.
  bool read_string_view(std::string_view& v, std::string_view expected);
  // A number beyond the float range reads as the largest finite value of its
  // sign; f32_out_of_range() then tells so until the next read_f32.
  bool read_f32(float& v, std::string_view expected);
  bool f32_out_of_range() const { return f32_out_of_range_; }
  bool read_unsigned(std::uint64_t& v, std::uint64_t max, std::string_view expected);
  bool read_signed(std::int64_t& v, std::int64_t min, std::int64_t max,
                   std::string_view expected);
  bool skip_value();
  // Fails with "invalid type: {found}, expected {expected}" for the value here.
  bool invalid_type(std::string_view expected);
  bool invalid_value(std::string_view found, std::string_view expected);
  // Consumes the byte here and fails with "expected value".
  bool unexpected_value();

  // Containers. begin_* consume the opening bracket (counting the depth).
  bool begin_array();
  bool begin_object();
  // Before each element: has is false once the closing bracket is consumed.
  bool next_element(bool& has, bool first);
  // After the last wanted element: the closing bracket must follow.
  bool end_array();
  // Before each key: has is false once the closing brace is consumed. The key
  // stays valid until the next string is read.
  bool next_key(std::string_view& key, bool& has, bool first);
  bool colon();
  // Closes the one-key object of an enumeration value.
  bool end_variant_object();

  // In-memory JSON values are read by stricter rules than design files in
  // one place: the content of a variant with named fields must be an object
  // (a file also accepts the fields as an array).
  void set_value_form(bool on) { value_form_ = on; }
  bool value_form() const { return value_form_; }

 private:
  struct Number;
  bool enter();
  bool next_item(char close, bool& has, bool first);
  void leave() { --depth_; }
  bool parse_string(std::string_view& out);
  bool scan_number(std::string_view& text, bool& integer);
  bool parse_number(Number& n);
  bool parse_literal(std::string_view word);
  bool describe_value(std::string& found);
  bool skip_value_at(int c);

  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::string scratch_;
  std::optional<ReadError> err_;
  bool value_form_ = false;
  bool f32_out_of_range_ = false;
};

// Writes compact JSON into a string. Bytes are gathered in a small buffer of
// the writer's own and handed to the string in large pieces: the string holds
// every value completed at the outermost level (and everything once the
// writer is gone or flushed), so it may be read between whole values.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}
  ~JsonWriter() { flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Writes the separating comma when needed, the key and the colon.
  void key(std::string_view k);
  void null();
  void boolean(bool v);
  void f32(float v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void string(std::string_view v);
  // Deepest nesting written so far.
  int max_depth() const { return max_depth_; }
  // Hands the gathered bytes to the string.
  void flush();

  // The form of in-memory JSON values: every field is written, absent optional
  // values as null, except an absent "motif" or "hoop_id", which is left out as
  // in the file.
  void set_value_form(bool on) { value_form_ = on; }
  bool value_form() const { return value_form_; }

  // Appends bytes (used by the string escaper).
  void put(const char* p, std::size_t n);
  void put(char c) {
    if (held_ == sizeof buf_) flush();
    buf_[held_++] = c;
  }

 private:
  // At least n free bytes (n at most the buffer's size).
  char* room(std::size_t n) {
    if (sizeof buf_ - held_ < n) flush();
    return buf_ + held_;
  }
  void separate() {
    if (comma_) put(',');
  }
  // After a value: the string gets it when it stands at the outermost level.
  void done() {
    comma_ = true;
    if (depth_ == 0) flush();
  }
  void put_string(std::string_view v);
  std::string& out_;
  bool value_form_ = false;
  bool comma_ = false;
  int depth_ = 0;
  int max_depth_ = 0;
  std::size_t held_ = 0;
  char buf_[8192];
};

// Asks for the whole large memory pages inside a buffer of many megabytes to
// be backed by large pages where the system offers them: filling fresh
// memory page by page can cost more than the work that fills it. A hint only.
void prefer_large_pages(void* data, std::size_t bytes);
// Reserves room for a text of about `bytes` bytes, with the hint above.
void reserve_text(std::string& out, std::size_t bytes);
// Appends a 32-bit float as the shortest decimal that reads back as the same
// value, keeping one decimal on whole values; a non-finite value as 0.0.
void append_f32(std::string& out, float v);
// Whether the bytes are well-formed UTF-8.
bool is_utf8(std::string_view s);
// The bytes with every byte that is not part of well-formed UTF-8 replaced
// by U+FFFD.
std::string utf8_lossy(std::string_view s);
// Appends a JSON string with its quotation marks; bytes that are not UTF-8
// are replaced by U+FFFD.
void append_json_string(std::string& out, std::string_view v);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
// A string as error messages show it: in double quotes, escaped.
std::string quoted_for_message(std::string_view v);
std::string expected_one_of(const std::string_view* names, std::size_t count);

// Values of the basic kinds. Integer readers check their width.
bool read_json(JsonReader& r, bool& v);
bool read_json(JsonReader& r, float& v);
bool read_json(JsonReader& r, std::uint8_t& v);
bool read_json(JsonReader& r, std::uint16_t& v);
bool read_json(JsonReader& r, std::uint32_t& v);
bool read_json(JsonReader& r, std::uint64_t& v);
bool read_json(JsonReader& r, std::int32_t& v);
bool read_json(JsonReader& r, std::string& v);
void write_json(JsonWriter& w, bool v);
void write_json(JsonWriter& w, float v);
void write_json(JsonWriter& w, std::uint8_t v);
void write_json(JsonWriter& w, std::uint16_t v);
void write_json(JsonWriter& w, std::uint32_t v);
void write_json(JsonWriter& w, std::uint64_t v);
void write_json(JsonWriter& w, std::int32_t v);
void write_json(JsonWriter& w, const std::string& v);

// null or a value.
template <class T>
bool read_json(JsonReader& r, std::optional<T>& v) {
  if (r.peek() == 'n') {
    v.reset();
    return r.read_null();
  }
  v.emplace();
  return read_json(r, *v);
}

template <class T>
void write_json(JsonWriter& w, const std::optional<T>& v) {
  if (v)
    write_json(w, *v);
  else
    w.null();
}

// A JSON array; null is refused ("a sequence").
template <class T>
bool read_json(JsonReader& r, std::vector<T>& v) {
  int c;
  if (!r.expect_value(c)) return false;
  if (c != '[') return r.invalid_type("a sequence");
  if (!r.begin_array()) return false;
  v.clear();
  for (bool first = true;; first = false) {
    bool has;
    if (!r.next_element(has, first)) return false;
    if (!has) return true;
    T item{};
    if (!read_json(r, item)) return false;
    v.push_back(std::move(item));
  }
}

template <class T>
void write_json(JsonWriter& w, const std::vector<T>& v) {
  w.begin_array();
  for (const auto& item : v) write_json(w, item);
  w.end_array();
}

}  // namespace io
