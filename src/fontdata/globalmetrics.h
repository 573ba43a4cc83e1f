// TGlobalMetrics: the font-wide values shared by all masters: revision, units
// per em, dates, head flags, the maxp hinting limits, embedding, the OS/2
// ranges, vendor and optical sizes, the meta language tags and the localized
// name lists of the name-table entries, with their versioned project form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "fontdata/namerecords.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

class TGlobalMetrics : public TObjectEx {
public:
  TGlobalMetrics();
  TGlobalMetrics(const TGlobalMetrics&) = delete;
  TGlobalMetrics& operator=(const TGlobalMetrics&) = delete;

  void Assign(const TGlobalMetrics& aSource);
  // Equal when both project forms are byte for byte the same.
  bool Equals(const TGlobalMetrics& aOther) const;

  // The last-resort-font flag, bit 14 of the head flags.
  bool LastResort() const { return (fFlags & 0x4000) != 0; }
  void SetLastResort(bool aValue) { fFlags = aValue ? (fFlags | 0x4000) : (fFlags & ~0x4000); }

  void SaveToStream(TStream& aStream) const;
  // aVersion is the version of the enclosing project block; every older
  // layout is read.
  void LoadFromStream(TStream& aStream, int32_t aVersion);

  TFixedRec fFontRevision;
  int32_t fUnitsPerEm = 0;
  int64_t fCreated = 0, fModified = 0;
  int32_t fLowestRecPPEM = 7;
  int32_t fFlags = 0;
  std::string fDataDlng, fDataSlng;
  int32_t fMaxZones = 0, fMaxTwilightPoints = 0, fMaxStorage = 0, fMaxFunctionDefs = 0, fMaxInstructionDefs = 0,
          fMaxStackElements = 0, fMaxSizeOfInstructions = 0;
  int32_t fFontEmbedding = 8;
  uint32_t fCodePageRange1 = 0, fCodePageRange2 = 0;
  uint32_t fUnicodeRange1 = 0, fUnicodeRange2 = 0, fUnicodeRange3 = 0, fUnicodeRange4 = 0;
  TTag fVendID;
  bool fUseTypoMetrics = true;
  int32_t fLowerOpticalPointSize = 0, fUpperOpticalPointSize = 0;

  TSingleNameList fFontName, fNameCopyright, fNameTrademark, fNameDescription, fNameLicense, fNameLicenseURL,
      fNameVendor, fNameVendorURL, fNameDesigner, fNameDesignerURL, fNameSample, fNamePaletteBackgroundLight,
      fNamePaletteBackgroundDark, fNameVarPostScriptPrefix;

  // The fourteen name lists in stream order.
  std::array<TSingleNameList*, 14> NameLists();
  std::array<const TSingleNameList*, 14> NameLists() const;
};

}  // namespace vf
