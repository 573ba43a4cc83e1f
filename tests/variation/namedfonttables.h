// Shared by the STAT and fvar tests: the dump lines of the stat peer, the
// name records of a name table offered to a model object, and our own dump
// lines in the peer's form.
#pragma once

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fontdata/namerecords.h"
#include "fontdata/namingtable.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

inline std::string RunStatPeer(const std::vector<std::string>& aArgs) {
  const std::vector<uint8_t> script = ReadFileBytes(FixturePath("stat_peer.py"));
  const TProcessResult r = RunPython(std::string(script.begin(), script.end()), aArgs);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// The small variable font of the peer, built once per test run.
inline std::string StatFont() {
  static const std::string path = [] {
    const std::string p = MakeScratchFolder("stat_font") + "/stat.ttf";
    RunStatPeer({"build", p});
    return p;
  }();
  return path;
}

// The lines whose first field is one of aKinds ("DEV").
inline std::vector<std::string> LinesOf(const std::string& aDump, const std::string& aKinds) {
  std::vector<std::string> lines;
  std::istringstream in(aDump);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && aKinds.find(line[0]) != std::string::npos) lines.push_back(line);
  return lines;
}

inline std::string Fixed4(double aValue) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", aValue);
  return text;
}

// "1031=Fett|1033=Bold", the peer's form of a localized name.
inline std::string NamesText(const TSingleNameList& aNames) {
  std::vector<std::string> parts;
  for (int i = 0; i < aNames.Count(); ++i)
    parts.push_back(std::to_string(aNames.Get(i).Language) + "=" + aNames.Get(i).Value);
  std::sort(parts.begin(), parts.end());
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "|") + p;
  return text.empty() ? "-" : text;
}

inline void SetNamesText(TSingleNameList& aNames, const std::string& aText) {
  aNames.Clear();
  std::istringstream in(aText);
  for (std::string part; std::getline(in, part, '|');) {
    const size_t eq = part.find('=');
    aNames.ForceName(std::stoi(part.substr(0, eq)), part.substr(eq + 1));
  }
}

// Every Windows Unicode record of the name table, offered to aProcess.
template <class F>
void OfferNames(const std::vector<uint8_t>& aNameBytes, F aProcess) {
  TTableName table;
  TReadOnlyMemoryStream in(aNameBytes.data(), static_cast<int64_t>(aNameBytes.size()));
  table.LoadFromStream(in);
  const TNamePlatformList* windows = table.GetPlatform(3, 1);
  ASSERT_NE(windows, nullptr);
  for (const auto& language : windows->NameLanguageList)
    for (const auto& field : language->NameLanguageList)
      aProcess(language->LanguageID, field->NameID, field->NameString);
}

inline std::vector<uint8_t> Saved(const TTableName& aTable) {
  TMemoryStream s;
  aTable.SaveToStream(s);
  return s.Bytes();
}

inline void WriteBytes(const std::string& aPath, const std::vector<uint8_t>& aBytes) { WriteFileBytes(aPath, aBytes); }

}  // namespace vf::test
