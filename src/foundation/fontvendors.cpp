/*
 * Fills and searches a list that maps font vendor ids to names. A load clears the list, turns each
 * usable line into an entry through AddVendor, lays the fixed entries over the result and sorts
 * last. An id passes through VendorId before it is stored, so stored ids are blank-padded and a
 * look-up has to use the same form. The process-wide list is one object behind two accessors.
 */
#include "foundation/fontvendors.h"

#include <algorithm>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"

namespace vf {

namespace {

// The entries every list holds, whatever the file says.
constexpr std::pair<const char*, const char*> kFixedVendors[] = {
    {"QSTN", "Quillstone"},   {"ADBE", "Adobe"},     {"APPL", "Apple"},       {"GOOG", "Google"},
    {"MS", "Microsoft Corp."}, {"MONO", "Monotype"}, {"PfEd", "FontForge"},   {"URW", "URW++"},
};

// The first aCount code points of a UTF-8 text.
std::string FirstCodePoints(std::string_view aText, size_t aCount) {
  const std::u32string cps = Utf8ToUtf32(aText);
  // Counted in code points, so the cut cannot fall inside a multi-byte UTF-8 character.
  return cps.size() <= aCount ? std::string(aText) : Utf32ToUtf8(std::u32string_view(cps).substr(0, aCount));
}

// Cuts or pads to four code points: "ABCDE" becomes "ABCD", and "MS" gets two blanks.
std::string VendorId(std::string_view aId) {
  std::u32string cps = Utf8ToUtf32(aId);
  cps.resize(4, U' ');
  return Utf32ToUtf8(cps);
}

}  // namespace

void TFontVendors::LoadFromFile(const std::string& Filename) {
  // Opened before LoadFromStream clears the list, so an exception raised here leaves the old
  // entries in place.
  TFileStream file(Filename, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TFontVendors::LoadFromStream(TStream& aStream) {
  Clear();
  for (const std::string& raw : ReadTextLines(aStream, TTextDefaultEncoding::tdeUtf8)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    // A tab wins over a blank, so in a tabbed line a blank before the tab stays part of the id.
    size_t separator = line.find('\t');
    if (separator == std::string::npos) separator = line.find(' ');
    if (separator == std::string::npos) continue;
    std::string name = FirstCodePoints(std::string_view(line).substr(separator + 1), 255);
    // Decodes the first "&amp;" of the name, five characters giving way to one: "Y&amp;Y, Inc."
    // becomes "Y&Y, Inc.".
    if (const size_t amp = name.find("&amp;"); amp != std::string::npos)
      name = name.substr(0, amp) + "&" + name.substr(amp + 5);
    AddVendor(Trim(VendorId(line.substr(0, separator))), Trim(name));
  }
  // Added after the file's entries, so for an id found in both, the fixed name replaces the
  // file's.
  for (const auto& [id, name] : kFixedVendors) AddVendor(id, name);
  // Stable, so ids that differ only in case keep the order in which they were added.
  std::stable_sort(TheFontVendorList.begin(), TheFontVendorList.end(), [](const auto& a, const auto& b) {
    return LowerCaseAscii(a->Id) < LowerCaseAscii(b->Id);
  });
}

int TFontVendors::IndexOf(std::string_view aId) const {
  for (size_t i = 0; i < TheFontVendorList.size(); ++i)
    if (TheFontVendorList[i]->Id == aId) return static_cast<int>(i);
  return -1;
}

std::string TFontVendors::GetVendor(std::string_view aId) const {
  // The id must come padded, because IndexOf compares exactly; an unknown id gives an empty text.
  const int i = IndexOf(aId);
  return i < 0 ? std::string() : Get(i).Name;
}

void TFontVendors::AddVendor(std::string_view aId, std::string_view aName) {
  if (Trim(aId).empty()) return;
  // Searched in padded form, so a repeated id renames its entry in place; a new one goes to the
  // end, unsorted.
  const std::string id = VendorId(aId);
  const int i = IndexOf(id);
  if (i >= 0) {
    TheFontVendorList[static_cast<size_t>(i)]->Name = std::string(aName);
    return;
  }
  auto vendor = std::make_unique<TFontVendor>();
  vendor->Id = id;
  vendor->Name = std::string(aName);
  TheFontVendorList.push_back(std::move(vendor));
}

TFontVendors& MutableFontVendors() {
  static TFontVendors vendors;
  return vendors;
}

const TFontVendors& FontVendors() { return MutableFontVendors(); }

// A few registered vendors; a "vendor.dat" beside the program or in the
// user's settings folder brings the full list.
const std::string_view BuiltInVendorList =
    "; Font vendor ids and names: id, a tab, the vendor's name.\n"
    "ADBE\tAdobe\n"
    "AGFA\tAgfa Monotype Corporation\n"
    "APPL\tApple\n"
    "B&H\tBigelow &amp; Holmes\n"
    "BITS\tBitstream\n"
    "DAMA\tDalton Maag Limited\n"
    "DYNA\tDynaLab Inc.\n"
    "EPSN\tEpson\n"
    "FJ\tFujitsu\n"
    "GOOG\tGoogle\n"
    "HP\tHewlett-Packard\n"
    "IBM\tIBM\n"
    "ITC\tITC\n"
    "LINO\tLinotype GmbH\n"
    "MONO\tMonotype\n"
    "MS\tMicrosoft Corp.\n"
    "NEC\tNEC Corporation\n"
    "PARA\tParaType Inc.\n"
    "PfEd\tFontForge\n"
    "RICO\tRicoh\n"
    "SIL\tSIL International\n"
    "URW\tURW++\n"
    "Y&Y\tY&amp;Y, Inc.\n";

}  // namespace vf
