#include "files/terms/terms_file.h"

#include <limits>
#include <string>
#include <nlohmann/json.hpp>
#include <system_error>

#include "files/disk/disk.h"
#include "files/io/document_text.h"

namespace terms {

namespace {

using json = nlohmann::json;

// Reads the record as the parser walks the text: the top value is an
// object with the two keys (others skipped, at any depth) or an array of
// exactly the two numbers. Any other shape stops the parse.
class RecordReader final : public nlohmann::json_sax<json> {
 public:
  std::optional<StoredTerms> result() const {
    if (!version_ || !accepted_at_) return std::nullopt;
    return StoredTerms{*version_, *accepted_at_};
  }

  bool null() override { return other_value(); }
  bool boolean(bool) override { return other_value(); }
  bool number_integer(number_integer_t v) override { return number(v < 0, static_cast<std::uint64_t>(v), v); }
  bool number_unsigned(number_unsigned_t v) override {
    return number(false, v, v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                ? std::nullopt
                                : std::optional<std::int64_t>(static_cast<std::int64_t>(v)));
  }
  // A fractional or out-of-range number is neither a version nor seconds.
  bool number_float(number_float_t, const string_t&) override { return other_value(); }
  bool string(string_t&) override { return other_value(); }
  bool binary(binary_t&) override { return other_value(); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      top_ = Top::Object;
    } else if (depth_ == 1 && (top_ == Top::Array || pending_ != Slot::None)) {
      return false;  // an element of the array form, or a record key, holds an object
    }
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ != 1) return true;
    pending_ = k == "version" ? Slot::Version : k == "accepted_at" ? Slot::AcceptedAt : Slot::None;
    if (pending_ == Slot::Version && seen_version_) return false;
    if (pending_ == Slot::AcceptedAt && seen_accepted_at_) return false;
    if (pending_ == Slot::Version) seen_version_ = true;
    if (pending_ == Slot::AcceptedAt) seen_accepted_at_ = true;
    return true;
  }
  bool end_object() override {
    --depth_;
    pending_ = Slot::None;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) {
      top_ = Top::Array;
    } else if (depth_ == 1 && (top_ == Top::Array || pending_ != Slot::None)) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    if (depth_ == 0 && top_ == Top::Array && index_ != 2) return false;
    if (depth_ == 1) pending_ = Slot::None;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Top { None, Object, Array };
  enum class Slot { None, Version, AcceptedAt };

  // A value at the record's level: in the object, the value of the last
  // key; in the array, the element by position.
  Slot slot_for_value() {
    if (depth_ != 1) return Slot::None;
    if (top_ == Top::Array) {
      const std::size_t i = index_++;
      return i == 0 ? Slot::Version : i == 1 ? Slot::AcceptedAt : Slot::None;
    }
    const Slot s = pending_;
    pending_ = Slot::None;
    return s;
  }

  // A value that is not an integer: fine under a skipped key, fatal where
  // the record expects a number, and no record at the top.
  bool other_value() {
    if (depth_ == 0) return false;
    if (top_ == Top::Array && depth_ == 1) return false;
    return slot_for_value() == Slot::None;
  }

  bool number(bool negative, std::uint64_t magnitude, std::optional<std::int64_t> as_signed) {
    if (depth_ == 0) return false;
    const Slot s = slot_for_value();
    if (top_ == Top::Array && depth_ == 1 && s == Slot::None) return false;  // a third element
    switch (s) {
      case Slot::Version:
        if (negative || magnitude > std::numeric_limits<std::uint32_t>::max()) return false;
        version_ = static_cast<std::uint32_t>(magnitude);
        return true;
      case Slot::AcceptedAt:
        if (!as_signed) return false;
        accepted_at_ = *as_signed;
        return true;
      case Slot::None:
        return true;
    }
    return true;
  }

  int depth_ = 0;
  Top top_ = Top::None;
  Slot pending_ = Slot::None;
  std::size_t index_ = 0;
  bool seen_version_ = false, seen_accepted_at_ = false;
  std::optional<std::uint32_t> version_;
  std::optional<std::int64_t> accepted_at_;
};

}  // namespace

std::optional<StoredTerms> parse_stored_terms(std::string_view text) {
  if (!io::nul_free(text)) return std::nullopt;
  RecordReader reader;
  // Strict: only whitespace may follow the value.
  if (!json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true)) return std::nullopt;
  return reader.result();
}

std::string format_stored_terms(const StoredTerms& record) {
  return "{\n  \"version\": " + std::to_string(record.version) + ",\n  \"accepted_at\": " +
         std::to_string(record.accepted_at) + "\n}";
}

std::optional<StoredTerms> read_terms_file(const std::filesystem::path& path) {
  auto bytes = disk::read_file(path, kMaxTermsBytes);
  if (!bytes) return std::nullopt;
  return parse_stored_terms(*bytes);
}

std::int64_t acceptance_seconds(std::int64_t clock_seconds) { return clock_seconds < 0 ? 0 : clock_seconds; }

base::Status write_terms_file(const std::filesystem::path& path, const StoredTerms& record) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return disk::write_atomically(path, format_stored_terms(record));
}

}  // namespace terms
