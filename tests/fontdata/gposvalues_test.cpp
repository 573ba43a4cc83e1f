/*
 * Tests the GPOS values and the layers that hold one value per master of a variable font.
 * TGPOSValueLayers reaches its font through the IGPOSValueFont interface, so TTestFont supplies
 * the masters, the variation deltas and the interpolator. Reading a ValueRecord asks the font for
 * regions and deltas and may make it create masters. Interpolated layers come from
 * TLinearInterpolator, whose results are easy to work out by hand. The layers refer to masters by
 * pointer, so the font must outlive them.
 */
#include "fontdata/gposvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"

namespace vf {

// A master of the one-axis test font below (the variable-font model's masters
// are not linked into these tests).
class TFontMaster {
public:
  std::string Name;
  // One coordinate, the weight; the helpers below read element 0 without a check.
  TVarTuple Tuple;
  bool Enabled = true;
  bool Marked = false;
};

namespace {

// Values at a weight interpolated linearly between the nearest sources.
class TLinearInterpolator : public IGPOSValueInterpolator {
public:
  std::vector<std::pair<double, TOTGPOSValue>> fSources;
  // Finds the nearest source at or below the weight and the nearest at or above it, in whatever
  // order the sources come. Needs at least one source. For 100 at weight 0 and 200 at weight 1, a
  // weight of 0.5 gives f = 0.5 and the value 150.
  void Generate(const TVarTuple& aTuple, TOTGPOSValue& aValue) override {
    const double t = aTuple[0];
    const std::pair<double, TOTGPOSValue>*lo = nullptr, *hi = nullptr;
    for (const auto& s : fSources) {
      if (s.first <= t && (!lo || s.first > lo->first)) lo = &s;
      if (s.first >= t && (!hi || s.first < hi->first)) hi = &s;
    }
    // Beyond the outermost source just one neighbour exists. It then serves as both, so the value
    // stays constant there instead of being extrapolated.
    if (!lo) lo = hi;
    if (!hi) hi = lo;
    // When both neighbours have the same weight the difference is 0, and the test avoids dividing
    // by it.
    const double f = hi->first == lo->first ? 0 : (t - lo->first) / (hi->first - lo->first);
    auto mix = [&](int16_t TOTGPOSValue::*field) {
      aValue.*field = static_cast<int16_t>(std::nearbyint(lo->second.*field + f * (hi->second.*field - lo->second.*field)));
    };
    mix(&TOTGPOSValue::fXPlacement);
    mix(&TOTGPOSValue::fYPlacement);
    mix(&TOTGPOSValue::fXAdvance);
    mix(&TOTGPOSValue::fYAdvance);
  }
};

// A font with one weight axis and a variation store whose outer index 0 has
// one region peaking at weight 1.
class TTestFont : public IGPOSValueFont {
public:
  explicit TTestFont(std::initializer_list<std::pair<const char*, double>> aMasters, bool aVariable = true)
      : fVariable(aVariable) {
    for (const auto& [name, weight] : aMasters) AddMaster(name, weight);
  }
  // The returned pointer stays good when further masters are added, because the vector moves the
  // unique_ptrs and not the masters they own. Layers rely on this while a read adds masters.
  TFontMaster* AddMaster(const std::string& aName, double aWeight) {
    fMasters.push_back(std::make_unique<TFontMaster>());
    fMasters.back()->Name = aName;
    fMasters.back()->Tuple = {aWeight};
    return fMasters.back().get();
  }
  TFontMaster* M(int i) const { return fMasters.at(static_cast<size_t>(i)).get(); }

  bool GetIsVariable() const override { return fVariable; }
  int MasterCount() const override { return static_cast<int>(fMasters.size()); }
  // The exception type matters: the project stream test expects it when a stored master index is
  // too large.
  TFontMaster* Master(int aIndex) const override {
    if (aIndex < 0 || aIndex >= MasterCount()) throw EArgumentOutOfRangeException("Argument out of range");
    return M(aIndex);
  }
  // The first master is the default, whatever its weight or name.
  TFontMaster* DefaultMaster() const override { return M(0); }
  TFontMaster* FindMasterByName(const std::string& aName) const override {
    for (const auto& m : fMasters)
      if (m->Name == aName) return m.get();
    return nullptr;
  }
  std::string MasterName(const TFontMaster* aMaster) const override { return aMaster->Name; }
  int MasterItemIndex(const TFontMaster* aMaster) const override {
    for (int i = 0; i < MasterCount(); ++i)
      if (M(i) == aMaster) return i;
    return -1;
  }
  bool MasterEnabled(const TFontMaster* aMaster) const override { return aMaster->Enabled; }
  bool MasterMarkedForDeletion(const TFontMaster* aMaster) const override { return aMaster->Marked; }
  TVarTuple MasterTuple(const TFontMaster* aMaster) const override { return aMaster->Tuple; }
  // Reuses a master at the same place in the design space, so reading several records does not
  // pile up duplicates. A new one is named after the current count: the second master becomes
  // Master 1.
  TFontMaster* ForceMaster(const TVarTuple& aTuple, bool) override {
    for (const auto& m : fMasters)
      if (m->Tuple.Equals(aTuple)) return m.get();
    return AddMaster("Master " + std::to_string(fMasters.size()), aTuple[0]);
  }
  // Only outer index 0 has a region, and its peak is at weight 1. That is where a read has to
  // create a master if there is none.
  void ApplicableTuples(uint16_t aDeltaOuter, std::vector<TVarTuple>& aList) const override {
    if (aDeltaOuter == 0) aList.push_back({1.0});
  }
  // Scales the stored delta with the weight, from 0 at weight 0 up to the full delta at 1, and
  // holds it there. A delta of -10 gives -5 at 0.5. Unknown index pairs give 0, meaning no
  // variation.
  int32_t GetDelta(const TVarTuple& aTuple, uint16_t aDeltaOuter, uint16_t aDeltaInner) const override {
    auto it = fDeltas.find({aDeltaOuter, aDeltaInner});
    const double t = aTuple[0];
    if (it == fDeltas.end() || t <= 0) return 0;
    return static_cast<int32_t>(std::nearbyint(it->second * std::min(t, 1.0)));
  }
  // Copies the values of the usable layers, so later edits to the layers do not reach an
  // interpolator already made. Disabled masters and layers marked fIgnore are left out; the mark
  // allows a layer to be computed from the others without its own old value.
  std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TGPOSValueLayers& aLayers) override {
    auto interpolator = std::make_unique<TLinearInterpolator>();
    for (int i = 0; i < aLayers.Count(); ++i)
      if (aLayers[i].fMaster->Enabled && !aLayers[i].fIgnore)
        interpolator->fSources.emplace_back(aLayers[i].fMaster->Tuple[0], aLayers[i].fValue);
    return interpolator;
  }

  // Maps an outer and inner index to the delta at weight 1.
  std::map<std::pair<int, int>, int> fDeltas;
  std::vector<std::unique_ptr<TFontMaster>> fMasters;
  bool fVariable;
};

// Takes plain ints to spare the tests the casts; arguments must fit in 16 signed bits.
TOTGPOSValue Value(int xp, int yp, int xa, int ya) {
  TOTGPOSValue v;
  v.fXPlacement = static_cast<int16_t>(xp);
  v.fYPlacement = static_cast<int16_t>(yp);
  v.fXAdvance = static_cast<int16_t>(xa);
  v.fYAdvance = static_cast<int16_t>(ya);
  return v;
}

TEST(GPOSValue, FieldsTextAndStream) {
  EXPECT_EQ(Value(0, 0, 0, 0).ToInfoString(), "no change");
  // A pair is printed when either of its numbers is non-zero, and then with both, so the zero
  // beside 10 shows up too.
  EXPECT_EQ(Value(10, 0, 20, 0).ToInfoString(), "xy (10, 0) wh (20, 0)");
  EXPECT_EQ(Value(0, 0, 0, -5).ToInfoString(), "wh (0, -5)");
  EXPECT_EQ(Value(0, 3, 0, 0).ToInfoString(), "xy (0, 3)");
  // The format word has one bit per non-zero field: 1 for XPlacement plus 8 for YAdvance.
  EXPECT_EQ(ValueFormatsToWord(Value(1, 0, 0, 2).ValueFormats()), 0x0009);
  TOTGPOSValue v = Value(1, 2, 3, 4);
  // The last argument is the tolerance per field. The differences here are 1, 1, 0 and 1, which
  // pass; the next line differs by 2 in one field.
  EXPECT_TRUE(v.HasEqualValues(Value(2, 1, 3, 5), 1));
  EXPECT_FALSE(v.HasEqualValues(Value(3, 2, 3, 4), 1));
  EXPECT_FALSE(v.Matches(nullptr));
  EXPECT_EQ(v.ValueByFormat(TValueFormat::vfXAdvDevice), 0);
  // Device formats have no number in the value: reading one gives 0, and setting one changes
  // nothing, as the comparison below confirms.
  v.SetValueByFormat(TValueFormat::vfYPlaDevice, 99);
  v.SetValueByFormat(TValueFormat::vfYAdvance, -7);
  // The cast to a const reference allows the address of a temporary to be taken. The temporary
  // lives until the end of the full expression, long enough for the call.
  EXPECT_TRUE(v.Matches(&(const TOTGPOSValue&)Value(1, 2, 3, -7)));
  TMemoryStream s;
  v.SaveToStreamVX14(s);
  EXPECT_EQ(s.Size(), 8);
  s.SetPosition(0);
  TOTGPOSValue back;
  back.LoadFromStreamVX14(s);
  EXPECT_TRUE(back.Matches(&v));
  // From position 2 just 6 of the 8 bytes are left.
  s.SetPosition(2);
  EXPECT_THROW(back.LoadFromStreamVX14(s), FontException);
  EXPECT_TRUE(back.Matches(&v));  // a cut value changes nothing
}

// A subtable holding one ValueRecord at offset 4 and a device table (outer 0,
// inner 0) at 16.
std::vector<uint8_t> Subtable(std::vector<uint16_t> aRecord, uint16_t aDeltaFormat) {
  // The record may have up to six words; more would run past offset 16 and move the device table.
  TMemoryStream s;
  WriteBigEndianCardinal(s, 0);  // the rest of the subtable header
  for (uint16_t w : aRecord) WriteBigEndianWord(s, w);
  while (s.Size() < 16) WriteByte(s, 0xEE);
  WriteBigEndianWord(s, 0);  // outer
  WriteBigEndianWord(s, 0);  // inner
  // 0x8000 marks the table as a variation index, whose first two words are the outer and inner
  // index. Other formats hold hinting deltas.
  WriteBigEndianWord(s, aDeltaFormat);
  return s.Bytes();
}

TEST(GPOSValueLayers, ReadValueRecordOfStaticFont) {
  TTestFont font({{"Regular", 0}}, false);
  TGPOSValueLayers layers(&font);
  // 0x0045 asks for XPlacement, XAdvance and an XAdvance device offset, in that order. 0xFFF6 is
  // -10 as a signed word.
  const std::vector<uint8_t> bytes = Subtable({0xFFF6, 500, 16}, 0x8000);
  TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(4);
  layers.ReadValueRecord(s, 0, ValueFormatsFromWord(0x0045));
  EXPECT_EQ(s.Position(), 10);  // the offset is consumed and ignored
  ASSERT_EQ(layers.Count(), 1);
  EXPECT_TRUE(layers[0].fValue.Matches(&(const TOTGPOSValue&)Value(-10, 0, 500, 0)));
  // The formats are derived from the present values and not remembered from the record, so the
  // device bit is gone here, and setting a field to 0 drops its bit as well.
  EXPECT_EQ(ValueFormatsToWord(layers.GetValueFormats()), 0x0005);
  layers[0].fValue.fXPlacement = 0;
  EXPECT_EQ(ValueFormatsToWord(layers.GetValueFormats()), 0x0004);
}

TEST(GPOSValueLayers, ReadValueRecordWithVariationIndex) {
  TTestFont font({{"Regular", 0}});
  font.fDeltas[{0, 0}] = -10;
  TGPOSValueLayers layers(&font);
  // The offset 12 counts from the subtable start, passed as 4 below, so it points to 4 + 12 = 16,
  // where the device table lies.
  const std::vector<uint8_t> bytes = Subtable({500, 12}, 0x8000);
  TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(4);
  layers.ReadValueRecord(s, 4, ValueFormatsFromWord(0x0044));
  // The reader jumps to the device table and must come back, because further records may follow
  // directly.
  EXPECT_EQ(s.Position(), 8);  // right after the record
  ASSERT_EQ(font.MasterCount(), 2);  // a master was made at the region's peak
  ASSERT_EQ(layers.Count(), 2);
  EXPECT_EQ(layers.DefaultMaster()->fValue.fXAdvance, 500);
  // The new master gets the default value plus its delta: 500 - 10 = 490.
  EXPECT_EQ(layers.FindByLayer(font.M(1))->fValue.fXAdvance, 490);
  // The device bit 0x0040 comes back because XAdvance differs between the masters.
  EXPECT_EQ(ValueFormatsToWord(layers.GetValueFormats()), 0x0044);

  // Between the masters the value interpolates.
  const auto instance = layers.InstanceNeededEx(TVarTuple{0.5});
  // No master lies at 0.5, so the instance holds a layer made for it and owns that layer.
  EXPECT_TRUE(instance->fOwnsLayer);
  EXPECT_EQ(instance->fLayer->fValue.fXAdvance, 495);

  // A device table of hinting deltas is ignored.
  TTestFont other({{"Regular", 0}});
  other.fDeltas[{0, 0}] = -10;
  TGPOSValueLayers plain(&other);
  const std::vector<uint8_t> device = Subtable({500, 12}, 0x0001);
  TReadOnlyMemoryStream d(device.data(), static_cast<int64_t>(device.size()));
  d.SetPosition(4);
  plain.ReadValueRecord(d, 4, ValueFormatsFromWord(0x0044));
  EXPECT_EQ(plain.Count(), 1);
  EXPECT_EQ(ValueFormatsToWord(plain.GetValueFormats()), 0x0004);
}

TEST(GPOSValueLayers, BadValueRecords) {
  TTestFont font({{"Regular", 0}});
  TGPOSValueLayers layers(&font);
  // The offset 0x7000 leads far beyond the 22 bytes of the data.
  const std::vector<uint8_t> bytes = Subtable({500, 0x7000}, 0x8000);
  TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(4);
  EXPECT_THROW(layers.ReadValueRecord(s, 4, ValueFormatsFromWord(0x0044)), FontException);
  // Three bytes are left, but the four fields of format 0x000F need eight.
  s.SetPosition(static_cast<int64_t>(bytes.size()) - 3);
  EXPECT_THROW(layers.ReadValueRecord(s, 0, ValueFormatsFromWord(0x000F)), FontException);
}

TEST(GPOSValueLayers, InterpolationFillsMissingMasters) {
  TTestFont font({{"Regular", 0}, {"Medium", 0.5}, {"Bold", 1}});
  TGPOSValueLayers layers(&font);
  layers.AddMaster(font.M(0)).fValue = Value(0, 0, 100, 0);
  layers.AddMaster(font.M(2)).fValue = Value(10, 0, 200, 0);
  layers.ForceIntersections();
  // Medium was the master without a layer. Its layer is appended, so it has index 2 although the
  // master stands second in the font.
  ASSERT_EQ(layers.Count(), 3);
  EXPECT_TRUE(layers[2].fValue.Matches(&(const TOTGPOSValue&)Value(5, 0, 150, 0)));
  EXPECT_EQ(layers[2].fMaster, font.M(1));

  // An existing master's value is computed anew from the others.
  layers[2].fValue.fXAdvance = 999;
  EXPECT_EQ(layers.Reinterpolate(font.M(1)).fValue.fXAdvance, 150);
  // The ignore mark must be lifted afterwards, or the layer would stay out of later
  // interpolations.
  EXPECT_FALSE(layers[2].fIgnore);

  // Interpolation takes no value from a disabled master; its own instance
  // is interpolated, an enabled master's instance is its own layer.
  font.M(2)->Enabled = false;
  // With Bold disabled the sources are Regular with 100 and Medium with 150. Weight 1 lies beyond
  // both, so the nearest value, 150, is taken.
  EXPECT_EQ(layers.InstanceNeededEx(font.M(2))->fLayer->fValue.fXAdvance, 150);
  font.M(2)->Enabled = true;
  const auto own = layers.InstanceNeededEx(font.M(2));
  EXPECT_FALSE(own->fOwnsLayer);
  EXPECT_EQ(own->fLayer, &layers[1]);

  TGPOSValueLayers partial(&font);
  partial.AddMaster(font.M(0)).fValue = Value(0, 0, 100, 0);
  partial.AddMaster(font.M(2)).fValue = Value(0, 0, 300, 0);
  partial.ForceDefault(font.M(1));
  EXPECT_EQ(partial[2].fValue.fXAdvance, 200);
  // A second call finds the layer and must not add another.
  partial.ForceDefault(font.M(1));
  EXPECT_EQ(partial.Count(), 3);
  // ForceMaster interpolates only for a disabled master that has no layer
  // yet; an enabled new master keeps the instance of its own fresh layer.
  TGPOSValueLayers forced(&font);
  EXPECT_EQ(forced.ForceMaster(font.M(0), true).fValue.fXAdvance, 0);
  forced[0].fValue.fXAdvance = 40;
  font.M(1)->Enabled = false;
  // Regular is the single source, so its 40 applies at every weight.
  EXPECT_EQ(forced.ForceMaster(font.M(1), true).fValue.fXAdvance, 40);
  // The addresses are compared to show that the existing layer is returned and not a copy.
  EXPECT_EQ(&forced.ForceMaster(font.M(1), true), &forced[1]);
}

TEST(GPOSValueLayers, EditingAndDeletion) {
  TTestFont font({{"Regular", 0}, {"Bold", 1}});
  TGPOSValueLayers layers(&font);
  EXPECT_EQ(layers.DefaultMaster(), nullptr);
  EXPECT_TRUE(layers.AllEmpty());
  // With no layers there is nothing to keep, so the answer is drAll.
  EXPECT_EQ(layers.ContainsMasterMarkedForDeletion(), TDeleteRange::drAll);
  EXPECT_TRUE(layers.GetValueFormats().Empty());
  layers.AddMaster(font.M(1)).fValue = Value(0, 0, 7, 0);
  EXPECT_EQ(layers.DefaultMaster(), &layers[0]);  // the first when the default has none
  layers.AddMaster(font.M(0)).fValue = Value(0, 0, 3, 0);
  EXPECT_EQ(layers.DefaultMaster(), &layers[1]);
  EXPECT_EQ(layers.ContainsMasterMarkedForDeletion(), TDeleteRange::drNone);
  font.M(1)->Marked = true;
  EXPECT_EQ(layers.ContainsMasterMarkedForDeletion(), TDeleteRange::drSome);
  // Copies the default master's value into the other layers, so Bold goes from 7 to 3.
  layers.LayersToDefault();
  EXPECT_EQ(layers[0].fValue.fXAdvance, 3);
  // Removes the layers of the other masters, leaving that of the default, even though it was added
  // second.
  layers.DeleteVarLayers();
  ASSERT_EQ(layers.Count(), 1);
  EXPECT_EQ(layers[0].fMaster, font.M(0));
  layers.DeleteMaster(font.M(0));
  EXPECT_EQ(layers.Count(), 0);
  // On an empty list SetEmpty creates one layer with a zero value, so a default exists afterwards.
  layers.SetEmpty();
  ASSERT_EQ(layers.Count(), 1);
  EXPECT_TRUE(layers.AllEmpty());
  layers[0].fValue.fYAdvance = 1;
  layers.ClearValues();
  EXPECT_TRUE(layers.AllEmpty());
}

TEST(GPOSValueLayers, AssignBetweenFonts) {
  TTestFont source({{"Regular", 0}, {"Bold", 1}, {"Black", 1}});
  source.M(2)->Tuple = {0.8};
  TGPOSValueLayers from(&source);
  from.AddMaster(source.M(0)).fValue = Value(0, 0, 1, 0);
  from.AddMaster(source.M(1)).fValue = Value(0, 0, 2, 0);
  from.AddMaster(source.M(2)).fValue = Value(0, 0, 3, 0);

  // The masters stand in the opposite order here, so pairing them by index instead of by name
  // would swap the values.
  TTestFont target({{"Bold", 1}, {"Regular", 0}});
  TGPOSValueLayers to(&target);
  to.Assign(from);
  ASSERT_EQ(to.Count(), 2);  // Black has no master of that name here
  EXPECT_EQ(to.FindByLayer(target.M(1))->fValue.fXAdvance, 1);
  EXPECT_EQ(to.FindByLayer(target.M(0))->fValue.fXAdvance, 2);

  TGPOSValueLayers same(&source);
  same.Assign(from);
  EXPECT_TRUE(same.Matches(from));
  same[2].fValue.fXAdvance = 4;
  EXPECT_FALSE(same.Matches(from));

  TTestFont one({{"Light", 0}}), other({{"Heavy", 0}});
  TGPOSValueLayers a(&one), b(&other);
  a.AddMaster(one.M(0)).fValue = Value(9, 0, 0, 0);
  b.Assign(a);  // single-master fonts pair up whatever the names
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(b[0].fValue.fXPlacement, 9);
}

TEST(GPOSValueLayers, ProjectStreams) {
  TTestFont font({{"Regular", 0}, {"Bold", 1}});
  TGPOSValueLayers layers(&font);
  layers.AddMaster(font.M(1)).fValue = Value(1, 2, 3, 4);
  layers.AddMaster(font.M(0)).fValue = Value(5, 6, 7, 8);
  TMemoryStream s;
  layers.SaveToStreamVX14(s);
  // A count of 4 bytes, then 12 bytes per layer: a 4-byte master index and the 8-byte value.
  EXPECT_EQ(s.Size(), 4 + 2 * 12);
  s.SetPosition(0);
  TGPOSValueLayers back(&font);
  // The load has to replace this layer; otherwise the result would hold three.
  back.AddMaster(font.M(0));
  back.LoadFromStreamVX14(s);
  EXPECT_TRUE(back.Matches(layers));

  TMemoryStream bad;
  WriteInteger(bad, 1);
  // Valid indexes for two masters are 0 and 1, so 2 is the first one outside the range.
  WriteInteger(bad, 2);  // the number of masters
  Value(0, 0, 0, 0).SaveToStreamVX14(bad);
  bad.SetPosition(0);
  EXPECT_THROW(back.LoadFromStreamVX14(bad), EArgumentOutOfRangeException);
  TMemoryStream huge;
  // The count promises far more layers than the stream has bytes, and must lead to an exception.
  WriteInteger(huge, 0x7FFFFFFF);
  huge.SetPosition(0);
  EXPECT_THROW(back.LoadFromStreamVX14(huge), FontException);

  TMemoryStream old;
  // The older form is a bare value without count or index; it goes to the default master.
  Value(0, 0, 42, 0).SaveToStreamVX14(old);
  old.SetPosition(0);
  TGPOSValueLayers vx13(&font);
  vx13.LoadFromStreamVX13(old);
  ASSERT_EQ(vx13.Count(), 1);
  EXPECT_EQ(vx13[0].fMaster, font.M(0));
  EXPECT_EQ(vx13[0].fValue.fXAdvance, 42);
}

}  // namespace
}  // namespace vf
