/*
 * Presents 38 separate integer fields as a table, so that lookup by tag, copying, clearing and
 * project storage can loop over them. Tags() and Fields() are parallel lists: entry i of one names
 * the field at entry i of the other, and Field() joins them by a linear search. The extended
 * metrics are four plain values, stored untagged in a fixed order.
 */
#include "variation/variationmetrics.h"

#include "fontdata/streamprimitives.h"

namespace vf {

const std::array<TTag, TVariationMetrics::kValueCount>& TVariationMetrics::Tags() {
  static const std::array<TTag, kValueCount> tags = [] {
    const char* names[kValueCount] = {"hasc", "hdsc", "hlgp", "hcla", "hcld", "vasc", "vdsc", "vlgp",
                                      "hcrs", "hcrn", "hcof", "vcrs", "vcrn", "vcof", "xhgt", "cpht",
                                      "sbxs", "sbys", "sbxo", "sbyo", "spxs", "spys", "spxo", "spyo",
                                      "strs", "stro", "unds", "undo", "gsp0", "gsp1", "gsp2", "gsp3",
                                      "gsp4", "gsp5", "gsp6", "gsp7", "gsp8", "gsp9"};
    std::array<TTag, kValueCount> t;
    for (int i = 0; i < kValueCount; ++i) t[i] = TTag(names[i]);
    return t;
  }();
  return tags;
}

// The pointers lead into this object, so they are good only while it lives. Their order must match
// Tags(); a swap here would store values under the wrong tag.
std::array<int32_t*, TVariationMetrics::kValueCount> TVariationMetrics::Fields() {
  return {&f_hasc, &f_hdsc, &f_hlgp, &f_hcla, &f_hcld, &f_vasc, &f_vdsc, &f_vlgp, &f_hcrs, &f_hcrn,
          &f_hcof, &f_vcrs, &f_vcrn, &f_vcof, &f_xhgt, &f_cpht, &f_sbxs, &f_sbys, &f_sbxo, &f_sbyo,
          &f_spxs, &f_spys, &f_spxo, &f_spyo, &f_strs, &f_stro, &f_unds, &f_undo, &f_gsp0, &f_gsp1,
          &f_gsp2, &f_gsp3, &f_gsp4, &f_gsp5, &f_gsp6, &f_gsp7, &f_gsp8, &f_gsp9};
}

int32_t* TVariationMetrics::Field(const TTag& aTag) {
  const auto& tags = Tags();
  for (int i = 0; i < kValueCount; ++i)
    if (tags[i] == aTag) return Fields()[i];
  return nullptr;
}

void TVariationMetrics::Clear() {
  for (int32_t* f : Fields()) *f = 0;
}

// Copies the 38 values only; the enabled flag of the target layer stays as it is.
void TVariationMetrics::Assign(const TVariationMetrics& aFontMetrics) {
  auto to = Fields();
  auto from = const_cast<TVariationMetrics&>(aFontMetrics).Fields();
  for (int i = 0; i < kValueCount; ++i) *to[i] = *from[i];
}

int32_t TVariationMetrics::Value(const TTag& aTag) const {
  const int32_t* f = const_cast<TVariationMetrics*>(this)->Field(aTag);
  return f ? *f : 0;
}

void TVariationMetrics::ProcessDelta(const TTag& aTag, int32_t aDelta) {
  if (int32_t* f = Field(aTag)) *f += aDelta;
}

int32_t TVariationMetrics::GetGasp(int aIndex) const {
  // gsp0 stands at entry 28 of both lists, so index 3 is entry 31 and index 9 the last, 37. Other
  // indexes read as 0.
  return aIndex >= 0 && aIndex <= 9 ? *const_cast<TVariationMetrics*>(this)->Fields()[28 + aIndex] : 0;
}

void TVariationMetrics::SetGasp(int aIndex, int32_t aValue) {
  if (aIndex >= 0 && aIndex <= 9) *Fields()[28 + aIndex] = aValue;
}

void TVariationMetrics::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, kValueCount);
  const auto fields = const_cast<TVariationMetrics*>(this)->Fields();
  for (int i = 0; i < kValueCount; ++i) {
    WriteTag(aStream, Tags()[i]);
    WriteInteger(aStream, *fields[i]);
  }
}

void TVariationMetrics::LoadFromProjectStream(TStream& aStream) {
  // ProcessDelta adds to what is there, so the fields must start at 0: a caret rise left at its
  // initial 1 would turn a saved 1 into 2.
  Clear();
  const int32_t count = ReadInteger(aStream);
  // An entry takes 8 bytes, tag and integer, so 80 remaining bytes allow a count of 10 at most.
  // The old values are already gone when this throws.
  if (count < 0 || count > aStream.Remaining() / 8)
    throw EReadError(Format("Variation metrics: %d values do not fit the stream", {count}));
  for (int32_t i = 0; i < count; ++i) {
    const TTag tag = ReadTag(aStream);
    ProcessDelta(tag, ReadInteger(aStream));
  }
}

void TMetricsExtended::Assign(const TMetricsExtended& aMetricsEx) {
  fAscender = aMetricsEx.fAscender;
  fDescender = aMetricsEx.fDescender;
  fLineGap = aMetricsEx.fLineGap;
  fItalicAngle = aMetricsEx.fItalicAngle;
}

void TMetricsExtended::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, fAscender);
  WriteInteger(aStream, fDescender);
  WriteInteger(aStream, fLineGap);
  WriteDouble(aStream, fItalicAngle);
}

void TMetricsExtended::LoadFromProjectStream(TStream& aStream) {
  // The order must stay that of SaveToProjectStream, as no tag marks the values.
  fAscender = ReadInteger(aStream);
  fDescender = ReadInteger(aStream);
  fLineGap = ReadInteger(aStream);
  fItalicAngle = ReadDouble(aStream);
}

}  // namespace vf
