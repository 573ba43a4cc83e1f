/*
 * Ties each font-wide value that a FEA table block can set to a string key and a pair of closures,
 * one writing the font's present value to a stream and one putting it back. Both closures of a
 * pair must agree on order and width, since the stream holds no field names.
 * RegisterFEATableValueFields hands the pairs over, and the key functions build the same strings
 * for callers. The two Apply functions go the other way, from staged STAT data into the font. They
 * find axes by tag, so staged design axes have to be applied before axis values that name them.
 */
#include "featurecode/fea/featablevalues.h"

#include <mutex>

#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// The lambda captures nothing, so it converts to the plain function pointer in fField. It returns
// a reference, which lets one entry serve for both reading and writing the metric.
#define VF_METRIC(aTable, aName, aExpression, aNegated) \
  TFEAMetricStatement{aTable, aName, [](TFontMaster& m) -> int32_t& { return aExpression; }, aNegated}

// Table and name together identify an entry, because names such as CaretOffset occur under both
// hhea and vhea. FindFEAMetricStatement returns pointers into this array and RegisterAll makes one
// key from each row, so a new metric needs only a new row.
const TFEAMetricStatement kMetricStatements[] = {
    VF_METRIC("hhea", "CaretOffset", m.Metrics().f_hcof, false),
    VF_METRIC("hhea", "CaretSlopeRise", m.Metrics().f_hcrs, false),
    VF_METRIC("hhea", "CaretSlopeRun", m.Metrics().f_hcrn, false),
    VF_METRIC("hhea", "Ascender", m.MetricsEx().fAscender, false),
    VF_METRIC("hhea", "Descender", m.MetricsEx().fDescender, false),
    VF_METRIC("hhea", "LineGap", m.MetricsEx().fLineGap, false),
    VF_METRIC("vhea", "CaretOffset", m.Metrics().f_vcof, false),
    VF_METRIC("vhea", "CaretSlopeRise", m.Metrics().f_vcrs, false),
    VF_METRIC("vhea", "CaretSlopeRun", m.Metrics().f_vcrn, false),
    VF_METRIC("vhea", "VertTypoAscender", m.Metrics().f_vasc, false),
    VF_METRIC("vhea", "VertTypoDescender", m.Metrics().f_vdsc, false),
    VF_METRIC("vhea", "VertTypoLineGap", m.Metrics().f_vlgp, false),
    VF_METRIC("OS/2", "TypoAscender", m.Metrics().f_hasc, false),
    VF_METRIC("OS/2", "TypoDescender", m.Metrics().f_hdsc, false),
    VF_METRIC("OS/2", "TypoLineGap", m.Metrics().f_hlgp, false),
    VF_METRIC("OS/2", "winAscent", m.Metrics().f_hcla, false),
    VF_METRIC("OS/2", "winDescent", m.Metrics().f_hcld, true),
    VF_METRIC("OS/2", "XHeight", m.Metrics().f_xhgt, false),
    VF_METRIC("OS/2", "CapHeight", m.Metrics().f_cpht, false),
    VF_METRIC("OS/2", "SubscriptXSize", m.Metrics().f_sbxs, false),
    VF_METRIC("OS/2", "SubscriptXOffset", m.Metrics().f_sbxo, false),
    VF_METRIC("OS/2", "SubscriptYSize", m.Metrics().f_sbys, false),
    VF_METRIC("OS/2", "SubscriptYOffset", m.Metrics().f_sbyo, false),
    VF_METRIC("OS/2", "SuperscriptXSize", m.Metrics().f_spxs, false),
    VF_METRIC("OS/2", "SuperscriptXOffset", m.Metrics().f_spxo, false),
    VF_METRIC("OS/2", "SuperscriptYSize", m.Metrics().f_spys, false),
    VF_METRIC("OS/2", "SuperscriptYOffset", m.Metrics().f_spyo, false),
    VF_METRIC("OS/2", "StrikeoutSize", m.Metrics().f_strs, false),
    VF_METRIC("OS/2", "StrikeoutPosition", m.Metrics().f_stro, false),
};

#undef VF_METRIC

// The leading flag records whether the font had a list at all, which keeps a missing list apart
// from an empty one.
void SaveNames(TStream& aStream, const TSingleNameList* aList) {
  WriteBoolean(aStream, aList != nullptr);
  if (aList) aList->SaveToStream(aStream);
}

// A record made without a list leaves the font's present names alone. Otherwise the names are read
// into a local list even when aList is null, so that the stream still ends up behind this record.
void LoadNames(TStream& aStream, TSingleNameList* aList) {
  if (!ReadBoolean(aStream)) return;
  TSingleNameList names;
  names.LoadFromStream(aStream);
  if (aList) aList->Assign(names);
}

// A field of the font's named default instance; nothing without one.
void RegisterInstanceField(const std::string& aKey, int (TVarInstance::*aGet)() const,
                           void (TVarInstance::*aSet)(int)) {
  // The closures outlive this call, so they capture the two member pointers by value. The instance
  // is looked up each time they run, not at registration.
  RegisterFontValueField({aKey,
                          [=](TFontContainer& aFont, TStream& aOut) {
                            TVarInstance* instance = aFont.GetDefaultVarInstance();
                            WriteBoolean(aOut, instance != nullptr);
                            if (instance) WriteInteger(aOut, (instance->*aGet)());
                          },
                          [=](TFontContainer& aFont, TStream& aIn) {
                            if (!ReadBoolean(aIn)) return;
                            // Read before the instance is looked up: the value has to leave the
                            // stream even if the font has no default instance now.
                            const int32_t value = ReadInteger(aIn);
                            if (TVarInstance* instance = aFont.GetDefaultVarInstance()) (instance->*aSet)(value);
                          }});
}

// No count is written, because both closures hold a copy of the same field list and walk it in the
// same order. Changing the order or length of a list changes the layout of its record.
void RegisterUInt32Fields(const std::string& aKey, std::vector<uint32_t TGlobalMetrics::*> aFields) {
  RegisterFontValueField({aKey,
                          [=](TFontContainer& aFont, TStream& aOut) {
                            for (auto field : aFields) WriteCardinal(aOut, aFont.GlobalMetrics().*field);
                          },
                          [=](TFontContainer& aFont, TStream& aIn) {
                            for (auto field : aFields) aFont.GlobalMetrics().*field = ReadCardinal(aIn);
                          }});
}

// Registers every key in one go. The lambdas hold no font; they get the font and stream as
// arguments on each call, so one registration serves all fonts.
void RegisterAll() {
  for (const TFEAMetricStatement& statement : kMetricStatements) {
    auto field = statement.fField;
    RegisterFontValueField({FEAMetricKey(statement),
                            [field](TFontContainer& aFont, TStream& aOut) {
                              TFontMasters& masters = aFont.FontMasters();
                              WriteInteger(aOut, masters.Count());
                              // Values are copied as stored, without regard to fNegated: a
                              // winDescent held as -200 is written as -200 and comes back as -200.
                              for (int i = 0; i < masters.Count(); ++i) WriteInteger(aOut, field(masters[i]));
                            },
                            [field](TFontContainer& aFont, TStream& aIn) {
                              TFontMasters& masters = aFont.FontMasters();
                              const int32_t count = ReadInteger(aIn);
                              // Each value takes four bytes, so a count of 3 needs at least 12
                              // bytes left. The product is formed in 64 bits because a count of
                              // 0x40000000 times 4 would not fit in 32.
                              if (count < 0 || int64_t{count} * 4 > aIn.Remaining()) TStream::RaiseReadError();
                              for (int32_t i = 0; i < count; ++i) {
                                const int32_t value = ReadInteger(aIn);
                                // Masters are matched by position. Values beyond the present
                                // masters are read and dropped, and masters beyond the recorded
                                // count keep what they have.
                                if (i < masters.Count()) field(masters[i]) = value;
                              }
                            }});
  }
  RegisterFontValueField({"head.FontRevision",
                          [](TFontContainer& aFont, TStream& aOut) {
                            WriteWord(aOut, aFont.GlobalMetrics().fFontRevision.Minor);
                            // The signed major part travels as an unsigned word and is cast back
                            // on reading, so -1 is written as 0xFFFF and returns as -1.
                            WriteWord(aOut, static_cast<uint16_t>(aFont.GlobalMetrics().fFontRevision.Major));
                          },
                          [](TFontContainer& aFont, TStream& aIn) {
                            aFont.GlobalMetrics().fFontRevision.Minor = ReadWord(aIn);
                            aFont.GlobalMetrics().fFontRevision.Major = static_cast<int16_t>(ReadWord(aIn));
                          }});
  RegisterFontValueField(
      {"OS/2.FSType", [](TFontContainer& aFont, TStream& aOut) { WriteInteger(aOut, aFont.GlobalMetrics().fFontEmbedding); },
       [](TFontContainer& aFont, TStream& aIn) { aFont.GlobalMetrics().fFontEmbedding = ReadInteger(aIn); }});
  RegisterFontValueField({"OS/2.Vendor",
                          [](TFontContainer& aFont, TStream& aOut) {
                            // The tag is stored as one 32-bit number in memory order, and the
                            // reader must use the matching FromMemoryOrder to get the same four
                            // characters back.
                            WriteCardinal(aOut, aFont.GlobalMetrics().fVendID.ToMemoryOrder());
                          },
                          [](TFontContainer& aFont, TStream& aIn) {
                            aFont.GlobalMetrics().fVendID = TTag::FromMemoryOrder(ReadCardinal(aIn));
                          }});
  RegisterUInt32Fields("OS/2.UnicodeRange", {&TGlobalMetrics::fUnicodeRange1, &TGlobalMetrics::fUnicodeRange2,
                                             &TGlobalMetrics::fUnicodeRange3, &TGlobalMetrics::fUnicodeRange4});
  RegisterUInt32Fields("OS/2.CodePageRange", {&TGlobalMetrics::fCodePageRange1, &TGlobalMetrics::fCodePageRange2});
  RegisterInstanceField("OS/2.WeightClass", &TVarInstance::WeightClass, &TVarInstance::SetWeightClass);
  RegisterInstanceField("OS/2.WidthClass", &TVarInstance::WidthClass, &TVarInstance::SetWidthClass);
  RegisterInstanceField("OS/2.FamilyClass", &TVarInstance::FamilyClass, &TVarInstance::SetFamilyClass);
  RegisterFontValueField({"OS/2.Panose",
                          [](TFontContainer& aFont, TStream& aOut) {
                            TVarInstance* instance = aFont.GetDefaultVarInstance();
                            WriteBoolean(aOut, instance != nullptr);
                            // The structure is copied byte for byte, so TPanose has to stay
                            // trivially copyable, without pointers or owned data.
                            if (instance) aOut.WriteBuffer(&instance->Panose(), sizeof(TPanose));
                          },
                          [](TFontContainer& aFont, TStream& aIn) {
                            if (!ReadBoolean(aIn)) return;
                            TPanose panose;
                            aIn.ReadBuffer(&panose, sizeof(TPanose));
                            if (TVarInstance* instance = aFont.GetDefaultVarInstance()) instance->SetPanose(panose);
                          }});
  // FEANameKey decides which ids take part. Of 0 to 25 it gives an empty key for 15, which leaves
  // 25 registered keys. The upper bound here and the one in FEANameKey have to change together.
  for (int32_t id = 0; id <= 25; ++id) {
    const std::string key = FEANameKey(id);
    if (key.empty()) continue;
    RegisterFontValueField({key,
                            [id](TFontContainer& aFont, TStream& aOut) {
                              SaveNames(aOut, aFont.GetSingleNameListByNameID(id));
                            },
                            [id](TFontContainer& aFont, TStream& aIn) {
                              LoadNames(aIn, aFont.GetSingleNameListByNameID(id));
                            }});
  }
  RegisterFontValueField({"STAT.ElidedFallbackName",
                          [](TFontContainer& aFont, TStream& aOut) {
                            // The id and the names form one record, so restoring it never pairs an
                            // old id with new names.
                            WriteInteger(aOut, aFont.StyleAttributes().ElidedFallbackNameID);
                            aFont.StyleAttributes().ElidedFallbackNames.SaveToStream(aOut);
                          },
                          [](TFontContainer& aFont, TStream& aIn) {
                            aFont.StyleAttributes().ElidedFallbackNameID = ReadInteger(aIn);
                            aFont.StyleAttributes().ElidedFallbackNames.LoadFromStream(aIn);
                          }});
  // The axes first, so that the values that follow name them.
  RegisterFontValueField({"STAT.DesignAxes",
                          [](TFontContainer& aFont, TStream& aOut) {
                            TVariationAxes& axes = aFont.VariationAxes();
                            WriteInteger(aOut, axes.Count());
                            for (int i = 0; i < axes.Count(); ++i) {
                              WriteCardinal(aOut, axes[i].AxisTag.ToMemoryOrder());
                              WriteWord(aOut, axes[i].axisOrdering);
                              axes[i].Names.SaveToStream(aOut);
                            }
                          },
                          [](TFontContainer& aFont, TStream& aIn) {
                            const int32_t count = ReadInteger(aIn);
                            // Ten bytes is the least an axis can take here: four for the tag, two
                            // for the ordering and four for its name list. A count of 3 with fewer
                            // than 30 bytes left is refused before the vector is allocated.
                            if (count < 0 || int64_t{count} * 10 > aIn.Remaining()) TStream::RaiseReadError();
                            // The whole record is read into this temporary list before the font is
                            // touched, so a read error part way through leaves the font's axes as
                            // they were.
                            std::vector<TFEADesignAxis> axes(static_cast<size_t>(count));
                            for (TFEADesignAxis& axis : axes) {
                              axis.fTag = TTag::FromMemoryOrder(ReadCardinal(aIn));
                              axis.fOrdering = ReadWord(aIn);
                              TSingleNameList names;
                              names.LoadFromStream(aIn);
                              for (int n = 0; n < names.Count(); ++n)
                                axis.fNames.emplace_back(names.Get(n).Language, names.Get(n).Value);
                            }
                            // Axes the compilation added go; the others take
                            // their recorded orderings and names.
                            while (aFont.VariationAxes().Count() > count)
                              aFont.DeleteVariationAxis(aFont.VariationAxes().Count() - 1);
                            // Axes are matched by position, which works with ApplyFEADesignAxes
                            // because it appends at the end. If a font with 2 axes gained a third,
                            // a record of 2 removes index 2 and then resets 0 and 1. An axis still
                            // present keeps its tag; only one added here is initialised from the
                            // recorded tag.
                            for (int32_t i = 0; i < count; ++i) {
                              if (i >= aFont.VariationAxes().Count()) {
                                aFont.AddVariationAxis(i, true).InitByTag(axes[static_cast<size_t>(i)].fTag);
                              }
                              // Fetched after the possible insertion, so that index i is sure to
                              // exist. Clearing the names first makes this a replacement, where a
                              // merge would keep languages the record doesn't have.
                              TVariationAxis& axis = aFont.VariationAxes()[i];
                              axis.axisOrdering = axes[static_cast<size_t>(i)].fOrdering;
                              axis.Names.Clear();
                              for (const auto& [language, text] : axes[static_cast<size_t>(i)].fNames)
                                axis.Names.AddName(language, text);
                            }
                          }});
  RegisterFontValueField({"STAT.AxisValues",
                          [](TFontContainer& aFont, TStream& aOut) {
                            aFont.StyleAttributes().StatAxisValues.SaveToProjectStream(aOut);
                          },
                          [](TFontContainer& aFont, TStream& aIn) {
                            // The record carries no version of its own ahead of the values, so the
                            // reader is told the current project version.
                            aFont.StyleAttributes().StatAxisValues.LoadFromProjectStream(
                                aIn, TStyleAttributes::kProjectVersion);
                          }});
}

}  // namespace

void RegisterFEATableValueFields() {
  // Later calls do nothing, and a concurrent caller waits until the first has finished. Should
  // RegisterAll throw, the flag stays unset and the next call runs it again from the start.
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

// Both parts are compared by content and with case, so "winAscent" is found under "OS/2" but
// "WinAscent" is not. The result points into static storage and the caller must not delete it.
const TFEAMetricStatement* FindFEAMetricStatement(std::string_view aTable, std::string_view aName) {
  for (const TFEAMetricStatement& statement : kMetricStatements)
    if (aTable == statement.fTable && aName == statement.fName) return &statement;
  return nullptr;
}

std::string FEAMetricKey(const TFEAMetricStatement& aStatement) {
  // Gives keys such as "hhea.CaretOffset". Registration uses this function too, so a caller that
  // builds its key here is sure to match.
  return std::string(aStatement.fTable) + "." + aStatement.fName;
}

std::string FEANameKey(int32_t aNameId) {
  // Id 4 gives "name.4", while -1, 15 and 26 give an empty string, which callers must test before
  // using it as a key.
  if (aNameId < 0 || aNameId > 25 || aNameId == 15) return {};
  return "name." + std::to_string(aNameId);
}

void ApplyFEAStatAxisValues(TFontContainer& aFont, const std::vector<TFEAStatAxisValue>& aValues) {
  TStatAxisValues& values = aFont.StyleAttributes().StatAxisValues;
  // Clearing comes first, so an empty aValues leaves the font without STAT axis values.
  values.Clear();
  for (const TFEAStatAxisValue& source : aValues) {
    // Holds pointers to the font's axes for one round only. No axis is added or deleted within the
    // loop, so they stay good until AddAxisValue has used them.
    std::vector<std::pair<TVariationAxis*, double>> located;
    for (const TFEAStatLocation& location : source.fLocations)
      if (TVariationAxis* axis = aFont.VariationAxes().FindByTag(location.fTag)) located.emplace_back(axis, location.fValue);
    // Tested before AddStatAxisValue, so that a dropped value leaves no empty entry behind.
    if (located.empty()) continue;
    TStatAxisValue& value = values.AddStatAxisValue();
    value.SetFlags(source.fFlags);
    // The format follows the locations that were found, not those written. Two found axes give 4
    // whatever the source says. A format 4 source with wght and wdth in a font that lacks wdth has
    // one location left and becomes format 1. A single location with another format keeps it.
    value.format = located.size() > 1 ? 4 : source.fFormat == 4 ? 1 : source.fFormat;
    for (const auto& [language, text] : source.fNames) value.ValueNames.ForceName(language, text);
    for (const auto& [axis, at] : located) value.AddAxisValue(axis, at);
    // The range and the linked value are copied whatever the format, so format tells a reader
    // which of them count.
    value.rangeMinValue.FromDouble(source.fRangeMin);
    value.rangeMaxValue.FromDouble(source.fRangeMax);
    value.linkedValue = source.fLinked;
  }
  // Runs once, after the last value is in place, since the list was emptied and filled anew above.
  values.RebuildIds();
}

void ApplyFEADesignAxes(TFontContainer& aFont, const std::vector<TFEADesignAxis>& aAxes) {
  // Axes not named in aAxes stay untouched. If a tag occurs twice, the second entry finds the axis
  // the first one set up and overwrites its ordering.
  for (const TFEADesignAxis& source : aAxes) {
    TVariationAxis* axis = aFont.VariationAxes().FindByTag(source.fTag);
    if (!axis) {
      axis = &aFont.AddVariationAxis(aFont.VariationAxes().Count(), true);
      axis->InitByTag(source.fTag);
    }
    axis->axisOrdering = source.fOrdering;
    // Names are forced in language by language without clearing the list, unlike the undo closure,
    // which replaces the list as a whole.
    for (const auto& [language, text] : source.fNames) axis->Names.ForceName(language, text);
  }
}

}  // namespace vf
