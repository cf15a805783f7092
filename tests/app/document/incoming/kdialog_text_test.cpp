// File names reach kdialog's message boxes: whatever characters a name
// holds, the box shows them as written, never as markup.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/shell/file_dialog/native.h"
#include "engine/platform.h"

namespace {

TEST(KdialogMessageText, MarkupInANameIsShownAsWritten) {
  struct Case {
    const char* text;
    const char* given;
  };
  const Case cases[] = {
      {"plain.tlvfont", "<qt>plain.tlvfont"},
      // Without the leading tag kdialog guesses: a name with a tag in it
      // would turn the whole line into rich text.
      {"<b>bold</b>.tlvfont", "<qt>&lt;b&gt;bold&lt;/b&gt;.tlvfont"},
      {"<img src=/etc/x.png>", "<qt>&lt;img src=/etc/x.png&gt;"},
      // An entity typed in a name stays the characters typed.
      {"A&amp;B.tlvfont", "<qt>A&amp;amp;B.tlvfont"},
      {"say \"hi\" 'x'", "<qt>say &quot;hi&quot; &#39;x&#39;"},
      {"line one\nline two", "<qt>line one<br>line two"},
      {"--help.tlvfont", "<qt>--help.tlvfont"},
      {"Schrift \xC3\xA4.tlvfont", "<qt>Schrift \xC3\xA4.tlvfont"},
      {"", "<qt>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine::platform::kdialog_message_text(c.text), c.given);
  }
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvForKdialog {
 public:
  ScopedEnvForKdialog(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnvForKdialog() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnvForKdialog(const ScopedEnvForKdialog&) = delete;
  ScopedEnvForKdialog& operator=(const ScopedEnvForKdialog&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// With only kdialog on the path, the replace question hands it the safe
// text and the two answers; the stand-in writes down its arguments, one a
// line, and takes the first answer.
TEST(KdialogMessageText, TheReplaceQuestionGivesKdialogTheSafeText) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("kdialog_stand_in_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path log = dir / "args.txt";
  {
    std::ofstream script(dir / "kdialog");
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log.string() << "'; done\nexit 0\n";
  }
  ::chmod((dir / "kdialog").c_str(), 0755);

  auto answer = file_dialog::Reply::Declined;
  {
    const ScopedEnvForKdialog path("PATH", dir.string());
    const ScopedEnvForKdialog display("DISPLAY", std::string(":0"));
    answer = file_dialog::ask_question("kdialog_test", {"Replace <i>x</i>.tlvfont?", "<i>x</i>.tlvfont is already here."});
  }
  EXPECT_EQ(answer, file_dialog::Reply::Agreed);
  std::ifstream in(log);
  const std::string args{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(args,
            "--title\nReplace <i>x</i>.tlvfont?\n--yesno\n<qt>&lt;i&gt;x&lt;/i&gt;.tlvfont is already here.\n"
            "--yes-label\nReplace\n--no-label\nCancel\n");
  fs::remove_all(dir);
}

}  // namespace
