/*
 * Copies, compares and serializes a set of font-wide values together with fourteen name lists.
 * SaveToStream writes one current layout, headed by a sub-version, while LoadFromStream also reads
 * older ones and branches on that number. Equals compares saved forms, but Assign copies field by
 * field, so a new field has to be added to Assign, SaveToStream and LoadFromStream alike.
 * NameLists gives these three one shared order for the lists.
 */
#include "fontdata/globalmetrics.h"

#include "fontdata/streamprimitives.h"

namespace vf {

namespace {
// Raise this when the saved layout changes, and give LoadFromStream a matching branch for the
// streams with lower numbers.
constexpr int32_t kSubVersion = 5;

void Skip(TStream& aStream, int64_t aCount) {
  // Checked first, so that a truncated stream fails here instead of being moved past its end.
  if (aCount > aStream.Remaining()) TStream::RaiseReadError();
  aStream.Seek(aCount, TSeekOrigin::soCurrent);
}
}  // namespace

TGlobalMetrics::TGlobalMetrics() = default;

// The order is part of the stream format, because saving and loading walk this array. The pointers
// lead into this object and are valid only as long as it lives.
std::array<TSingleNameList*, 14> TGlobalMetrics::NameLists() {
  return {&fFontName,    &fNameCopyright, &fNameTrademark,  &fNameDescription,
          &fNameLicense, &fNameLicenseURL, &fNameVendor,    &fNameVendorURL,
          &fNameDesigner, &fNameDesignerURL, &fNameSample,  &fNamePaletteBackgroundLight,
          &fNamePaletteBackgroundDark, &fNameVarPostScriptPrefix};
}

std::array<const TSingleNameList*, 14> TGlobalMetrics::NameLists() const {
  // The cast serves only to reuse the one list above; callers get pointers to const.
  auto lists = const_cast<TGlobalMetrics*>(this)->NameLists();
  std::array<const TSingleNameList*, 14> result;
  for (size_t i = 0; i < lists.size(); ++i) result[i] = lists[i];
  return result;
}

void TGlobalMetrics::Assign(const TGlobalMetrics& aSource) {
  if (&aSource == this) return;
  fFontRevision = aSource.fFontRevision;
  fUnitsPerEm = aSource.fUnitsPerEm;
  fCreated = aSource.fCreated;
  fModified = aSource.fModified;
  fLowestRecPPEM = aSource.fLowestRecPPEM;
  fFlags = aSource.fFlags;
  fDataDlng = aSource.fDataDlng;
  fDataSlng = aSource.fDataSlng;
  fMaxZones = aSource.fMaxZones;
  fMaxTwilightPoints = aSource.fMaxTwilightPoints;
  fMaxStorage = aSource.fMaxStorage;
  fMaxFunctionDefs = aSource.fMaxFunctionDefs;
  fMaxInstructionDefs = aSource.fMaxInstructionDefs;
  fMaxStackElements = aSource.fMaxStackElements;
  fMaxSizeOfInstructions = aSource.fMaxSizeOfInstructions;
  fFontEmbedding = aSource.fFontEmbedding;
  fCodePageRange1 = aSource.fCodePageRange1;
  fCodePageRange2 = aSource.fCodePageRange2;
  fUnicodeRange1 = aSource.fUnicodeRange1;
  fUnicodeRange2 = aSource.fUnicodeRange2;
  fUnicodeRange3 = aSource.fUnicodeRange3;
  fUnicodeRange4 = aSource.fUnicodeRange4;
  fVendID = aSource.fVendID;
  fUseTypoMetrics = aSource.fUseTypoMetrics;
  fLowerOpticalPointSize = aSource.fLowerOpticalPointSize;
  fUpperOpticalPointSize = aSource.fUpperOpticalPointSize;
  const auto source = aSource.NameLists();
  const auto target = NameLists();
  // Both arrays come from NameLists, so equal indexes mean the same member.
  for (size_t i = 0; i < target.size(); ++i) target[i]->Assign(*source[i]);
}

bool TGlobalMetrics::Equals(const TGlobalMetrics& aOther) const {
  TMemoryStream a, b;
  SaveToStream(a);
  aOther.SaveToStream(b);
  return SameMemoryStreams(a, b);
}

// The order and width of each value must match the branch of LoadFromStream for the current
// sub-version.
void TGlobalMetrics::SaveToStream(TStream& aStream) const {
  WriteInteger(aStream, kSubVersion);
  WriteBigEndianFixed(aStream, fFontRevision);
  WriteInteger(aStream, fUnitsPerEm);
  WriteBigEndianInt64(aStream, fCreated);
  WriteBigEndianInt64(aStream, fModified);
  WriteInteger(aStream, fLowestRecPPEM);
  WriteInteger(aStream, fFlags);
  WriteBigEndianUnicodeString(aStream, fDataDlng);
  WriteBigEndianUnicodeString(aStream, fDataSlng);
  for (int32_t v : {fMaxZones, fMaxTwilightPoints, fMaxStorage, fMaxFunctionDefs, fMaxInstructionDefs,
                    fMaxStackElements, fMaxSizeOfInstructions})
    WriteInteger(aStream, v);
  WriteInteger(aStream, fFontEmbedding);
  for (uint32_t v : {fCodePageRange1, fCodePageRange2, fUnicodeRange1, fUnicodeRange2, fUnicodeRange3,
                     fUnicodeRange4})
    WriteCardinal(aStream, v);
  WriteTag(aStream, fVendID);
  WriteBoolean(aStream, fUseTypoMetrics);
  WriteInteger(aStream, fLowerOpticalPointSize);
  WriteInteger(aStream, fUpperOpticalPointSize);
  for (const TSingleNameList* list : NameLists()) list->SaveToStream(aStream);
}

// A version from 1 to 14 marks a stream without a sub-version, whose revision is a double; s then
// stays 0 and all the oldest branches apply. What SaveToStream writes therefore needs an aVersion
// of 0 or less, or above 14. Values go straight into the fields, so those read before a failure
// stay changed.
void TGlobalMetrics::LoadFromStream(TStream& aStream, int32_t aVersion) {
  int32_t s = 0;
  if (aVersion <= 0 || aVersion > 14) {
    s = ReadInteger(aStream);
    fFontRevision = ReadBigEndianFixed(aStream);
  } else {
    fFontRevision = DoubleToFixed(ReadDouble(aStream));
  }
  fUnitsPerEm = ReadInteger(aStream);
  fCreated = ReadBigEndianInt64(aStream);
  fModified = ReadBigEndianInt64(aStream);
  fLowestRecPPEM = ReadInteger(aStream);
  fFlags = ReadInteger(aStream);
  // Older layouts hold bytes here that have no field now; they are passed over to keep the later
  // reads aligned.
  if (s < 3) Skip(aStream, 12);
  fDataDlng = ReadBigEndianUnicodeString(aStream);
  fDataSlng = ReadBigEndianUnicodeString(aStream);
  // Streams before sub-version 5 do not carry these seven limits, so fixed values stand in and
  // nothing is read.
  if (s < 5) {
    fMaxZones = 2;
    fMaxTwilightPoints = 500;
    fMaxStorage = 1000;
    fMaxFunctionDefs = 300;
    fMaxInstructionDefs = 0;
    fMaxStackElements = 10000;
    fMaxSizeOfInstructions = 30000;
  } else {
    for (int32_t* v : {&fMaxZones, &fMaxTwilightPoints, &fMaxStorage, &fMaxFunctionDefs, &fMaxInstructionDefs,
                       &fMaxStackElements, &fMaxSizeOfInstructions})
      *v = ReadInteger(aStream);
  }
  if (s < 3) Skip(aStream, 4);
  if (s < 2) Skip(aStream, 18);
  fFontEmbedding = ReadInteger(aStream);
  if (s < 3) Skip(aStream, 4);
  for (uint32_t* v : {&fCodePageRange1, &fCodePageRange2, &fUnicodeRange1, &fUnicodeRange2, &fUnicodeRange3,
                      &fUnicodeRange4})
    *v = ReadCardinal(aStream);
  fVendID = ReadTag(aStream);
  // Below sub-version 4 the flag is not in the stream and keeps the value the object already had.
  if (s > 3) fUseTypoMetrics = ReadBoolean(aStream);
  fLowerOpticalPointSize = ReadInteger(aStream);
  fUpperOpticalPointSize = ReadInteger(aStream);
  // Sub-versions 0 and 1 end here, and the name lists keep their previous content.
  if (s <= 1) return;
  for (TSingleNameList* list : NameLists()) list->LoadFromStream(aStream);
}

}  // namespace vf
