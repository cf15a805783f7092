// What may follow the value of a JSON document read from outside: the
// update manifest (both of its reads), a thread palette, the terms record and
// a design. Only space, tab, line feed and carriage return; a NUL byte is
// trailing text like any other, though one JSON parser takes it for the end
// of its input.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/io/design.h"
#include "files/palettes/palette_file.h"
#include "files/self_update/manifest.h"
#include "files/terms/terms_file.h"

namespace document_tail {

using namespace std::string_literals;

// The reader's refusal text, or nothing when it took the document.
using Reader = std::function<std::optional<std::string>(std::string_view)>;

const std::string kRefusedSilently = "(refused)";

std::optional<std::string> check_manifest(std::string_view text) {
  const auto outcome = self_update::read_manifest(text);
  if (const auto* failure = std::get_if<update_check::CheckFailure>(&outcome)) return failure->message;
  return std::nullopt;
}

std::optional<std::string> install_manifest(std::string_view text) {
  const auto package = self_update::read_package(text, "1.0.0");
  if (!package) return package.error().message;
  return std::nullopt;
}

std::optional<std::string> palette(std::string_view text) {
  const auto read = palettes::parse_palette(text);
  if (!read) return read.error().message;
  return std::nullopt;
}

std::optional<std::string> terms_record(std::string_view text) {
  if (!terms::parse_stored_terms(text)) return kRefusedSilently;
  return std::nullopt;
}

std::optional<std::string> design(std::string_view text) {
  const auto read = io::prepare_design(text);
  if (!read) return read.error().message;
  return std::nullopt;
}

struct ReaderCase {
  const char* name;
  Reader read;
  std::string document;  // one the reader takes
  std::string refusal;   // how its usual message for a document it cannot read starts
};

const std::string kRecord = R"({"url":"https://x/t.AppImage","signature":"s","format":"appimage"})";

const ReaderCase kReaders[] = {
    {"manifest_check", check_manifest, R"({"version":"1.6.0","url":"https://x/t.AppImage"})",
     "the update server sent an unexpected response"},
    {"manifest_install", install_manifest, R"({"version":"1.6.0","platforms":{"linux-x86_64":)" + kRecord + "}}",
     "the update server sent an unexpected response"},
    {"palette", palette, R"({"name":"Mine","colors":[[1,"Red","#ff0000"]]})", "not a palette file"},
    {"terms", terms_record, R"({"version":1,"accepted_at":1700000000})", kRefusedSilently},
    {"design", design, R"({"version":35,"objects":[]})", "Parse failed: trailing characters"},
};

struct TailCase {
  const char* name;
  std::string tail;
  bool taken;
};

const TailCase kTails[] = {
    {"nothing", "", true},
    {"json_white_space", " \t\r\n \n", true},
    {"nul_then_text", "\0x"s, false},
    {"nul_then_garbage", "\0 this is not JSON {{{"s, false},
    {"nul_alone", "\0"s, false},
    {"white_space_then_nul", "\n\0"s, false},
    {"form_feed", "\f", false},
    {"vertical_tab", "\v", false},
    {"letter", " x", false},
    {"second_value", " {}", false},
};

TEST(DocumentTail, OnlyJsonWhiteSpaceFollowsTheValue) {
  for (const auto& reader : kReaders) {
    for (const auto& tail : kTails) {
      SCOPED_TRACE(std::string(reader.name) + " + " + tail.name);
      const auto refused = reader.read(reader.document + tail.tail);
      if (tail.taken) {
        EXPECT_EQ(refused, std::nullopt);
      } else {
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->substr(0, reader.refusal.size()), reader.refusal) << *refused;
      }
    }
  }
}

// A NUL inside the value is refused as well, not read as the end of input.
TEST(DocumentTail, NulBeforeTheValueEnds) {
  for (const auto& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    std::string text = reader.document;
    text.insert(text.size() - 1, "\0"s);
    EXPECT_TRUE(reader.read(text).has_value());
  }
}

}  // namespace document_tail
