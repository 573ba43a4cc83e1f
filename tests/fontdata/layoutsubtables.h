// The subtables of real layout tables in tests/fixtures/layoutsubtables.txt
// (written by tests/fixtures/layoutsubtables.py): ClassDef, Coverage and
// Anchor tables with what fontTools decodes from them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace vf {

struct TFixtureTable {
  std::string Font;
  int GlyphCount = 0;
  std::string Kind;  // "classdef", "coverage" or "anchor"
  bool IsClassDef = false;
  std::vector<uint8_t> Bytes;
  std::string Expected;
};

inline std::vector<TFixtureTable> ReadLayoutSubtables() {
  std::ifstream in(test::FixturePath("layoutsubtables.txt"));
  std::vector<TFixtureTable> tables;
  std::string line, font;
  int glyphCount = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "font") {
      words >> font >> glyphCount;
    } else if (kind == "expect") {
      if (!tables.empty()) tables.back().Expected = line.size() > 7 ? line.substr(7) : "";
    } else if (!kind.empty()) {
      std::string hex;
      words >> hex;
      TFixtureTable t{font, glyphCount, kind, kind == "classdef", {}, {}};
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        t.Bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      tables.push_back(std::move(t));
    }
  }
  return tables;
}

}  // namespace vf
