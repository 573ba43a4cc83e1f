/*
 * Turns the code-page conversions into character tables found by name, and into their text form.
 * The first request builds all tables at once in Tables(); lookups, the text and the resource
 * group then read that one shared set, so they agree with each other. The row order of cTables
 * decides the order of the names and of the resources.
 */
#include "font/codepagetables.h"

#include <cstdio>
#include <map>

#include "font/resourcegroup.h"
#include "foundation/codepages.h"

namespace vf {

namespace {

struct TTableSource {
  const char* Name;
  int32_t CodePage;  // 0: no characters
  bool DoubleByte;
};

constexpr TTableSource cTables[] = {
    {"MSWC437", 437, false},   {"MSWC708", 708, false},   {"MSWC737", 737, false},   {"MSWC775", 775, false},
    {"MSWC850", 850, false},   {"MSWC852", 852, false},   {"MSWC855", 855, false},   {"MSWC857", 857, false},
    {"MSWC860", 860, false},   {"MSWC861", 861, false},   {"MSWC862", 862, false},   {"MSWC863", 863, false},
    {"MSWC864", 864, false},   {"MSWC865", 865, false},   {"MSWC866", 866, false},   {"MSWC869", 869, false},
    {"MSWC874", 874, false},   {"MSWC932", 932, true},    {"MSWC936", 936, true},    {"MSWC949", 949, true},
    {"MSWC950", 950, true},    {"MSWC1250", 1250, false}, {"MSWC1251", 1251, false}, {"MSWC1252", 1252, false},
    {"MSWC1253", 1253, false}, {"MSWC1254", 1254, false}, {"MSWC1255", 1255, false}, {"MSWC1256", 1256, false},
    {"MSWC1257", 1257, false}, {"MSWC1258", 1258, false}, {"MSWC1361", 0, false},    {"MCROMAN", cpMacintoshRoman, false},
    {"OEM", 437, false},
};

// Where the OEM character set differs from code page 437.
constexpr TCodePageCharacter cOemChanges[] = {{0xE1, 0x03B2}, {0xE3, 0x220F}, {0xE4, 0x2211}, {0xE9, 0x03B8},
                                              {0xEA, 0x2126}, {0xED, 0x00F8}, {0xF9, 0x2022}};

TCodePageRepertoire BuildRepertoire(const TTableSource& aSource) {
  TCodePageRepertoire r;
  if (!aSource.CodePage) return r;
  const bool oem = std::string_view(aSource.Name) == "OEM";
  auto add = [&](int32_t aCode) {
    const int32_t u = CodePageCharToUnicode(aCode, aSource.CodePage);
    // A negative result marks a code without a character, which is left out.
    if (u >= 0) r.push_back({static_cast<uint16_t>(aCode), static_cast<char32_t>(u)});
  };
  for (int32_t code = oem ? 0x20 : 0; code < 0x100; ++code) add(code);
  // All 126 lead bytes are tried with all 191 trail bytes, and add drops the pairs that have no
  // character. Lead 0x81 with trail 0x40 gives the code 0x8140, and the codes come out in
  // ascending order.
  if (aSource.DoubleByte)
    for (int32_t lead = 0x81; lead <= 0xFE; ++lead)
      for (int32_t trail = 0x40; trail <= 0xFE; ++trail) add(lead * 256 + trail);
  // Replaces the Unicode value and leaves the code: 0xE1 becomes U+03B2. A code not in the table
  // is not added.
  if (oem)
    for (const TCodePageCharacter& change : cOemChanges)
      for (TCodePageCharacter& c : r)
        if (c.Code == change.Code) c.Unicode = change.Unicode;
  return r;
}

struct TTables {
  std::map<std::string, TCodePageRepertoire, std::less<>> Repertoires;
  // The map sorts by name, so the order of cTables is kept here.
  std::vector<std::string> Names;
  TTables() {
    for (const TTableSource& t : cTables) {
      Names.push_back(t.Name);
      Repertoires.emplace(t.Name, BuildRepertoire(t));
    }
  }
};

const TTables& Tables() {
  static const TTables tables;
  return tables;
}

}  // namespace

const std::vector<std::string>& CodePageTableNames() { return Tables().Names; }

const TCodePageRepertoire& CodePageRepertoire(std::string_view aTableName) {
  // A reference is returned, so an unknown name needs a lasting empty table to refer to.
  static const TCodePageRepertoire cNone;
  const auto& repertoires = Tables().Repertoires;
  auto it = repertoires.find(aTableName);
  return it == repertoires.end() ? cNone : it->second;
}

std::string CodePageTableText(std::string_view aTableName) {
  std::string text = "# " + std::string(aTableName) + ": code;unicode\n";
  char line[24];
  for (const TCodePageCharacter& c : CodePageRepertoire(aTableName)) {
    // The widths are minimums: 0x41 gives "41;0041", a two-byte code such as 0x8140 starts with
    // four digits, and a Unicode value above U+FFFF takes more.
    std::snprintf(line, sizeof line, c.Code < 0x100 ? "%02X;%04X\n" : "%04X;%04X\n", static_cast<unsigned>(c.Code),
                  static_cast<unsigned>(c.Unicode));
    text += line;
  }
  return text;
}

const TqscResourceGroupInline& CodePageResources() {
  // The group is built once and not deleted, so the reference holds until the process ends.
  static const TqscResourceGroupInline* const group = [] {
    auto* g = new TqscResourceGroupInline();
    std::vector<TqscResourceEntry> entries;
    for (const std::string& name : CodePageTableNames()) entries.push_back({name + ".dat", {}, CodePageTableText(name)});
    g->Resource().Build(entries);
    return g;
  }();
  return *group;
}

}  // namespace vf
