// A glyph name data for the layout tests: keeps every entry the layout adds,
// with its kind ('s' from a single substitution, 'l' from a ligature).
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "layout/glyphnamedata.h"

namespace vf::test {

class TTestGlyphNameData : public TGlyphNameData {
public:
  std::deque<std::pair<char, TGlyphNameSubstitution>> fEntries;
  std::string fSuffix;
  void SetSuffix(const std::string& aSuffix) override { fSuffix = aSuffix; }
  void SortByPreferredPrefix() override {}
  TGlyphNameSubstitution& AddFromSingle() override { return fEntries.emplace_back('s', TGlyphNameSubstitution()).second; }
  TGlyphNameSubstitution& AddFromLigature() override {
    return fEntries.emplace_back('l', TGlyphNameSubstitution()).second;
  }
};

}  // namespace vf::test
