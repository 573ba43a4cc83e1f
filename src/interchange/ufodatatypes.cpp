/*
 * Translates between fontinfo.plist key names and the key numbers the program uses, with one
 * constant table serving both directions. UFOKeyToName finds an entry by its position, while
 * UFONameToKey searches by name and returns the number stored in the entry. The two agree only as
 * long as each entry's number is its position plus one, so a key inserted in the middle means
 * renumbering those after it. The number 0 belongs to no key and stands for an unknown name.
 */
#include "interchange/ufodatatypes.h"

#include <array>

namespace vf {

namespace {

// The keys in the program's order (the order of the UFO 3 fontinfo.plist
// description, without its WOFF metadata keys).
constexpr std::array<TKeyDescFontInfo, kUFOKeyCount> kFontInfoKeys = {{
    {"familyName", 1}, {"styleName", 2}, {"styleMapFamilyName", 3}, {"styleMapStyleName", 4}, {"versionMajor", 5},
    {"versionMinor", 6}, {"year", 7}, {"copyright", 8}, {"trademark", 9}, {"unitsPerEm", 10}, {"descender", 11},
    {"xHeight", 12}, {"capHeight", 13}, {"ascender", 14}, {"italicAngle", 15}, {"note", 16},
    {"openTypeGaspRangeRecords", 17}, {"openTypeHeadCreated", 18}, {"openTypeHeadLowestRecPPEM", 19},
    {"openTypeHeadFlags", 20}, {"openTypeHheaAscender", 21}, {"openTypeHheaDescender", 22},
    {"openTypeHheaLineGap", 23}, {"openTypeHheaCaretSlopeRise", 24}, {"openTypeHheaCaretSlopeRun", 25},
    {"openTypeHheaCaretOffset", 26}, {"openTypeNameDesigner", 27}, {"openTypeNameDesignerURL", 28},
    {"openTypeNameManufacturer", 29}, {"openTypeNameManufacturerURL", 30}, {"openTypeNameLicense", 31},
    {"openTypeNameLicenseURL", 32}, {"openTypeNameVersion", 33}, {"openTypeNameUniqueID", 34},
    {"openTypeNameDescription", 35}, {"openTypeNamePreferredFamilyName", 36},
    {"openTypeNamePreferredSubfamilyName", 37}, {"openTypeNameCompatibleFullName", 38},
    {"openTypeNameSampleText", 39}, {"openTypeNameWWSFamilyName", 40}, {"openTypeNameWWSSubfamilyName", 41},
    {"openTypeNameRecords", 42}, {"openTypeOS2WidthClass", 43}, {"openTypeOS2WeightClass", 44},
    {"openTypeOS2Selection", 45}, {"openTypeOS2VendorID", 46}, {"openTypeOS2Panose", 47},
    {"openTypeOS2FamilyClass", 48}, {"openTypeOS2UnicodeRanges", 49}, {"openTypeOS2CodePageRanges", 50},
    {"openTypeOS2TypoAscender", 51}, {"openTypeOS2TypoDescender", 52}, {"openTypeOS2TypoLineGap", 53},
    {"openTypeOS2WinAscent", 54}, {"openTypeOS2WinDescent", 55}, {"openTypeOS2Type", 56},
    {"openTypeOS2SubscriptXSize", 57}, {"openTypeOS2SubscriptYSize", 58}, {"openTypeOS2SubscriptXOffset", 59},
    {"openTypeOS2SubscriptYOffset", 60}, {"openTypeOS2SuperscriptXSize", 61}, {"openTypeOS2SuperscriptYSize", 62},
    {"openTypeOS2SuperscriptXOffset", 63}, {"openTypeOS2SuperscriptYOffset", 64}, {"openTypeOS2StrikeoutSize", 65},
    {"openTypeOS2StrikeoutPosition", 66}, {"openTypeVheaVertTypoAscender", 67},
    {"openTypeVheaVertTypoDescender", 68}, {"openTypeVheaVertTypoLineGap", 69}, {"openTypeVheaCaretSlopeRise", 70},
    {"openTypeVheaCaretSlopeRun", 71}, {"openTypeVheaCaretOffset", 72}, {"postscriptFontName", 73},
    {"postscriptFullName", 74}, {"postscriptSlantAngle", 75}, {"postscriptUniqueID", 76},
    {"postscriptUnderlineThickness", 77}, {"postscriptUnderlinePosition", 78}, {"postscriptIsFixedPitch", 79},
    {"postscriptBlueValues", 80}, {"postscriptOtherBlues", 81}, {"postscriptFamilyBlues", 82},
    {"postscriptFamilyOtherBlues", 83}, {"postscriptStemSnapH", 84}, {"postscriptStemSnapV", 85},
    {"postscriptBlueFuzz", 86}, {"postscriptBlueShift", 87}, {"postscriptBlueScale", 88},
    {"postscriptForceBold", 89}, {"postscriptDefaultWidthX", 90}, {"postscriptNominalWidthX", 91},
    {"postscriptWeightName", 92}, {"postscriptDefaultCharacter", 93}, {"postscriptWindowsCharacterSet", 94},
    {"macintoshFONDFamilyID", 95}, {"macintoshFONDName", 96}, {"guidelines", 97},
}};

}  // namespace

// Key numbers start at 1 and array positions at 0: key 10 reads element 9, "unitsPerEm". The range
// test has to come before the cast, because key 0 would otherwise become -1 and then a huge
// size_t. A number outside the range gives an empty string.
std::string UFOKeyToName(int aKey) {
  if (aKey < 1 || aKey > kUFOKeyCount) return {};
  return std::string(kFontInfoKeys[static_cast<size_t>(aKey - 1)].fName);
}

// Compares whole names and respects case: "unitsPerEm" gives 10, while "unitsperem" matches
// nothing and gives 0. That 0 can be passed on to UFOKeyToName, which answers it with an empty
// string. The search is linear over the table, so an unknown name costs a comparison with each
// entry.
int UFONameToKey(std::string_view aName) {
  for (const TKeyDescFontInfo& key : kFontInfoKeys)
    if (key.fName == aName) return key.fKey;
  return 0;
}

}  // namespace vf
