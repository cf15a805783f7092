// The licences page shipped beside the editor: every bundled or linked
// component has a row naming its licences, each licence named has a section,
// and each licence that asks for its own text to travel with the program has
// that text in full (checked by a passage only the full text holds, not the
// summaries an earlier page gave).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string page() {
  std::ifstream in(std::filesystem::path(TOLVANE_SOURCE_DIR) / "resources/THIRD-PARTY-LICENSES.html",
                   std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// White space runs made one space, so line breaks in the texts do not matter.
std::string squeezed(const std::string& s) {
  std::string out;
  for (char c : s) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  return out;
}

// The table row whose first cell starts with `component`.
std::optional<std::string> row_of(const std::string& html, const std::string& component) {
  const std::string start = "<tr><td>" + component;
  const auto at = html.find(start);
  if (at == std::string::npos) return std::nullopt;
  return html.substr(at, html.find("</tr>", at) - at);
}

// The text of the section headed <h2 id="id">, up to the next heading.
std::optional<std::string> section_of(const std::string& html, const std::string& id) {
  const auto at = html.find("<h2 id=\"" + id + "\">");
  if (at == std::string::npos) return std::nullopt;
  const auto end = html.find("<h2", at + 4);
  return squeezed(html.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

TEST(LicencesPage, EveryComponentHasARowAndItsLicencesTheirText) {
  const std::string html = page();
  ASSERT_FALSE(html.empty());
  // Each component the program links or carries compiled in, and the
  // licences its row must link to.
  struct Component {
    const char* name;
    std::vector<std::string> licences;
  };
  const std::vector<Component> components = {
      {"SDL 2", {"zlib"}},
      {"libepoxy", {"mit"}},
      {"Dear ImGui", {"mit"}},
      {"stb_image", {"mit"}},
      {"JSON for Modern C++", {"mit"}},
      {"Clipper", {"boost"}},
      {"cairo", {"lgpl", "mpl"}},
      {"oneAPI Threading Building Blocks", {"apache"}},
      {"{fmt}", {"mit"}},
      {"pugixml", {"mit"}},
      {"FreeType", {"ftl"}},
      {"libqrencode", {"lgpl"}},
      {"libwebp", {"bsd3"}},
      {"libpng", {"libpng"}},
      {"libjpeg-turbo", {"ijg", "bsd3", "zlib"}},
      {"giflib", {"mit"}},
      {"libcurl", {"curl"}},
      {"libsodium", {"isc"}},
      {"GLU", {"sgib"}},
      {"Inter", {"ofl"}},
      {"Hershey Fonts", {"hershey"}},
  };
  // A passage of each licence's own text, which a summary and a link lack.
  struct Licence {
    const char* id;
    std::string passage;
  };
  const std::vector<Licence> licences = {
      {"apache", "TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION"},
      {"apache", "You must give any other recipients of the Work or Derivative Works a copy of this License"},
      {"lgpl", "GNU LESSER GENERAL PUBLIC LICENSE Version 2.1, February 1999"},
      {"lgpl", "TERMS AND CONDITIONS FOR COPYING, DISTRIBUTION AND MODIFICATION"},
      {"mpl", "MOZILLA PUBLIC LICENSE Version 1.1"},
      {"mpl", "3. Distribution Obligations."},
      {"ftl", "The FreeType Project LICENSE"},
      {"ftl", "Legal Terms"},
      {"ofl", "SIL OPEN FONT LICENSE Version 1.1"},
      {"ofl", "This license becomes null and void if any of the above conditions are not met."},
      {"mit", "Permission is hereby granted, free of charge, to any person obtaining a copy"},
      {"zlib", "This notice may not be removed or altered from any source distribution."},
      {"bsd3", "Neither the name of"},
      {"isc", "Permission to use, copy, modify, and/or distribute this software for any purpose"},
      {"boost", "Permission is hereby granted, free of charge, to any person or organization"},
      {"curl", "Permission to use, copy, modify, and distribute this software for any purpose"},
      {"libpng", "Permission is hereby granted to use, copy, modify, and distribute this"},
      {"ijg", "this software is based in part on the work of the Independent JPEG Group"},
      {"sgib", "oss.sgi.com/projects/FreeB"},
      // The two acknowledgements the Hershey data asks to travel with it.
      {"hershey", "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S. National Bureau of Standards."},
      {"hershey", "The format of the Font data in this distribution was originally created by James Hurt, Cognition, Inc."},
  };
  std::set<std::string> linked;
  for (const Component& c : components) {
    const auto row = row_of(html, c.name);
    ASSERT_TRUE(row) << c.name << " has no row";
    for (const std::string& id : c.licences) {
      EXPECT_NE(row->find("href=\"#" + id + "\""), std::string::npos) << c.name << " does not name " << id;
      linked.insert(id);
    }
  }
  for (const Licence& l : licences) {
    const auto text = section_of(html, l.id);
    ASSERT_TRUE(text) << l.id << " has no section";
    EXPECT_NE(text->find(l.passage), std::string::npos) << l.id << " lacks \"" << l.passage << "\"";
  }
  // Every licence a row names is one of those checked.
  for (const std::string& id : linked) {
    bool checked = false;
    for (const Licence& l : licences) checked |= id == l.id;
    EXPECT_TRUE(checked) << id;
  }
  // No row links to a section that is not there.
  const std::regex link("href=\"#([a-z0-9]+)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(section_of(html, (*it)[1].str())) << (*it)[1].str();
}

// The text of a section with the page's character references read back.
std::string unescaped(std::string text) {
  const std::pair<const char*, const char*> refs[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                      {"&#x27;", "'"}, {"&amp;", "&"}};
  for (const auto& [ref, ch] : refs)
    for (auto at = text.find(ref); at != std::string::npos; at = text.find(ref, at + 1)) text.replace(at, std::strlen(ref), ch);
  return text;
}

// A file's bytes; empty when it cannot be read. A .gz file is read through gzip.
std::string installed_text(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) return {};
  if (path.extension() != ".gz") {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const std::string command = "gzip -dc '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// The paragraphs (runs of lines between blank lines) of `text` from the line
// `first` up to the line `last` (or the end), each line read with its
// `prefix` taken off.
std::vector<std::string> paragraphs(const std::string& text, const std::string& first, const std::string& last,
                                    const std::string& prefix) {
  std::vector<std::string> out;
  std::string current;
  bool inside = false;
  const auto end_paragraph = [&] {
    std::string p = squeezed(current);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    if (!p.empty()) out.push_back(p);
    current.clear();
  };
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    else if (line == prefix.substr(0, prefix.find_last_not_of(' ') + 1)) line.clear();
    if (!inside && line != first) continue;
    inside = true;
    if (line == last) break;
    if (line.find_first_not_of(" \t") == std::string::npos)
      end_paragraph();
    else
      current += line + "\n";
  }
  end_paragraph();
  return out;
}

// Every paragraph of the licence texts as the libraries' own files give
// them (read from the copies Debian installs) stands in the page's section:
// the whole "LEGAL ISSUES" section of libjpeg-turbo's README.ijg, and both
// versions of libpng's licence, which its png.h carries as its LICENSE file
// does.
TEST(LicencesPage, LicenceTextsAreWholeAsTheLibrariesGiveThem) {
  struct Source {
    const char* id;
    std::filesystem::path file;
    std::string first, last, prefix;
    std::size_t at_least;  // paragraphs the text has, so a misread file does not pass empty
  };
  const Source sources[] = {
      {"ijg", "/usr/share/doc/libjpeg62-turbo-dev/README.ijg.gz", "LEGAL ISSUES", "REFERENCES", "", 9},
      {"libpng", "/usr/include/libpng16/png.h", "COPYRIGHT NOTICE, DISCLAIMER, and LICENSE",
       "END OF COPYRIGHT NOTICE, DISCLAIMER, and LICENSE.", " * ", 20},
  };
  const std::string html = page();
  std::size_t read = 0;
  for (const Source& source : sources) {
    SCOPED_TRACE(source.file.string());
    const std::string text = installed_text(source.file);
    if (text.empty()) continue;
    ++read;
    const auto section = section_of(html, source.id);
    ASSERT_TRUE(section) << source.id << " has no section";
    const std::string shown = unescaped(*section);
    const auto wanted = paragraphs(text, source.first, source.last, source.prefix);
    EXPECT_GE(wanted.size(), source.at_least);
    for (const std::string& paragraph : wanted)
      EXPECT_NE(shown.find(paragraph), std::string::npos) << source.id << " lacks \"" << paragraph << "\"";
  }
  if (read == 0) GTEST_SKIP() << "neither licence file is installed";
}

}  // namespace
