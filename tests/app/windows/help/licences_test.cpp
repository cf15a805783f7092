// The licences page shipped beside the editor: every bundled or linked
// component has a row naming its licences, each licence named has a section,
// and each licence that asks for its own text to travel with the program has
// that text in full (checked by a passage only the full text holds, not the
// summaries an earlier page gave).

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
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

}  // namespace
