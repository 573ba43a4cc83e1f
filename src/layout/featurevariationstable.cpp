#include "layout/featurevariationstable.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "layout/otlftablereader.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

[[noreturn]] void Fail(std::string_view aFormat, const TFormatArgs& aArgs) {
  throw EOTLFTableReaderException(SafeFormat(aFormat, aArgs));
}

// What one FeatureVariationRecord says, checked, before the model changes.
struct TRecord {
  struct TCondition {
    TVariationAxis* Axis;
    double Min, Max;
  };
  struct TSubstitution {
    TOpenTypeFeature* From;
    std::vector<TAbstractFeatureSetLookup*> Lookups;
  };
  bool Known = true;  // every condition of a format this reader knows
  std::vector<TCondition> Conditions;
  std::vector<TSubstitution> Substitutions;
};

class TReader {
public:
  TReader(TStream& aStream, const TFeatureVariationsTableLists& aLists, const TVariationAxes& aAxes)
      : fStream(aStream), fLists(aLists), fAxes(aAxes), fBase(aStream.Position()), fSize(aStream.Size()) {}

  std::vector<TRecord> Read() {
    Need(0, 8, "FeatureVariations header");
    const uint16_t major = ReadBigEndianWord(fStream), minor = ReadBigEndianWord(fStream);
    if (major != 1) Fail("Unsupported FeatureVariations version %d.%d", {major, minor});
    const uint32_t count = ReadBigEndianCardinal(fStream);
    Need(8, int64_t{count} * 8, "FeatureVariations records");
    std::vector<std::pair<uint32_t, uint32_t>> offsets(count);
    for (auto& [conditions, substitutions] : offsets) {
      conditions = ReadBigEndianCardinal(fStream);
      substitutions = ReadBigEndianCardinal(fStream);
    }
    std::vector<TRecord> records(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (offsets[i].first) ReadConditionSet(offsets[i].first, records[i]);
      if (offsets[i].second) ReadSubstitutions(offsets[i].second, records[i]);
    }
    return records;
  }

private:
  // aSize bytes at aOffset from the table start must be in the stream;
  // positions the stream there.
  void Need(int64_t aOffset, int64_t aSize, const char* aWhat) {
    if (fBase + aOffset + aSize > fSize)
      Fail("Truncated %s: %d bytes needed at offset %d, %d available",
           {aWhat, aSize, aOffset, std::max<int64_t>(fSize - fBase - aOffset, 0)});
    fStream.SetPosition(fBase + aOffset);
  }

  void ReadConditionSet(int64_t aOffset, TRecord& aRecord) {
    Need(aOffset, 2, "ConditionSet");
    const uint16_t count = ReadBigEndianWord(fStream);
    Need(aOffset + 2, int64_t{count} * 4, "ConditionSet");
    std::vector<uint32_t> offsets(count);
    for (uint32_t& o : offsets) o = ReadBigEndianCardinal(fStream);
    for (uint32_t o : offsets) {
      Need(aOffset + o, 2, "Condition");
      const uint16_t format = ReadBigEndianWord(fStream);
      if (format != 1) {
        aRecord.Known = false;
        continue;
      }
      Need(aOffset + o, 8, "Condition");
      fStream.Seek(2, TSeekOrigin::soCurrent);
      const uint16_t axisIndex = ReadBigEndianWord(fStream);
      const double lo = ReadBigEndianF2Dot14(fStream);
      const double hi = ReadBigEndianF2Dot14(fStream);
      TVariationAxis* axis = nullptr;
      for (int a = 0; a < fAxes.Count() && !axis; ++a)
        if (fAxes[a].LocationIndex() == axisIndex) axis = &fAxes[a];
      if (!axis) Fail("Feature variation condition on axis %d; the font has %d axes", {axisIndex, fAxes.Used()});
      aRecord.Conditions.push_back({axis, lo, hi});
    }
  }

  void ReadSubstitutions(int64_t aOffset, TRecord& aRecord) {
    Need(aOffset, 6, "FeatureTableSubstitution");
    const uint16_t major = ReadBigEndianWord(fStream), minor = ReadBigEndianWord(fStream);
    if (major != 1) Fail("Unsupported FeatureTableSubstitution version %d.%d", {major, minor});
    const uint16_t count = ReadBigEndianWord(fStream);
    Need(aOffset + 6, int64_t{count} * 6, "FeatureTableSubstitution records");
    std::vector<std::pair<uint16_t, uint32_t>> records(count);
    for (auto& [feature, offset] : records) {
      feature = ReadBigEndianWord(fStream);
      offset = ReadBigEndianCardinal(fStream);
    }
    for (const auto& [feature, offset] : records) {
      if (feature >= fLists.Features.size())
        Fail("Feature variation substitutes feature %d; the feature list has %d features",
             {feature, static_cast<int>(fLists.Features.size())});
      if (!offset) Fail("Feature variation substitute of feature %d has no Feature table", {feature});
      Need(aOffset + offset, 4, "alternate Feature table");
      fStream.Seek(2, TSeekOrigin::soCurrent);  // FeatureParams: not used by substitutes
      const uint16_t lookups = ReadBigEndianWord(fStream);
      Need(aOffset + offset + 4, int64_t{lookups} * 2, "alternate Feature table");
      TRecord::TSubstitution s{fLists.Features[feature], {}};
      for (uint16_t l = 0; l < lookups; ++l) {
        const uint16_t index = ReadBigEndianWord(fStream);
        if (index >= fLists.Lookups.size())
          Fail("Feature variation substitute uses lookup %d; the lookup list has %d lookups",
               {index, static_cast<int>(fLists.Lookups.size())});
        s.Lookups.push_back(fLists.Lookups[index]);
      }
      aRecord.Substitutions.push_back(std::move(s));
    }
  }

  TStream& fStream;
  const TFeatureVariationsTableLists& fLists;
  const TVariationAxes& fAxes;
  int64_t fBase;
  int64_t fSize;
};

// Big-endian writing into a buffer whose offsets are patched later.
class TBuffer {
public:
  std::vector<uint8_t> fBytes;
  int64_t Size() const { return static_cast<int64_t>(fBytes.size()); }
  void Word(uint32_t aValue) {
    fBytes.push_back(static_cast<uint8_t>(aValue >> 8));
    fBytes.push_back(static_cast<uint8_t>(aValue));
  }
  void Cardinal(uint32_t aValue) {
    Word(aValue >> 16);
    Word(aValue & 0xFFFF);
  }
  void PatchCardinal(int64_t aPosition, int64_t aValue) {
    if (aValue > UINT32_MAX) throw EFeatureSetException("FeatureVariations table too large");
    for (int i = 0; i < 4; ++i) fBytes[static_cast<size_t>(aPosition + i)] = static_cast<uint8_t>(aValue >> (24 - 8 * i));
  }
};

template <class T>
int IndexIn(const std::vector<T*>& aList, const T* aItem) {
  const auto it = std::find(aList.begin(), aList.end(), aItem);
  return it == aList.end() ? -1 : static_cast<int>(it - aList.begin());
}

}  // namespace

void LoadFeatureVariationsFromFontStream(TOpenTypeFeatureVariationList& aVariations, TStream& aStream,
                                         const TFeatureVariationsTableLists& aLists) {
  TOpenTypeFeatureSet& featureSet = *aVariations.fFeatureSet;
  TReader reader(aStream, aLists, FeatureSetVariationAxes(featureSet));
  const std::vector<TRecord> records = reader.Read();
  for (const TRecord& record : records) {
    if (!record.Known) {
      featureSet.LogWarning("Feature variation with a condition of an unknown format skipped");
      continue;
    }
    auto read = std::make_unique<TOpenTypeFeatureVariation>(&featureSet);
    for (const TRecord::TCondition& c : record.Conditions) read->AddCondition(c.Axis, c.Min, c.Max);
    TOpenTypeFeatureVariation* variation = aVariations.FindByConditions(read->fConditions);
    if (!variation) variation = aVariations.Add(std::move(read));
    for (const TRecord::TSubstitution& s : record.Substitutions) {
      TOpenTypeFeature* substitute =
          featureSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&featureSet, s.From->fTag));
      for (TAbstractFeatureSetLookup* lookup : s.Lookups)
        if (lookup) substitute->fLookups.Add(lookup);  // none: a lookup the reader dropped
      variation->fSubstitutions.AddSubstitution(s.From, substitute);
    }
  }
  aVariations.RebuildIds();
}

void SaveFeatureVariationsToFontStream(const TOpenTypeFeatureVariationList& aVariations, TStream& aStream,
                                       const TFeatureVariationsTableLists& aLists) {
  struct TWritten {
    const TOpenTypeFeatureVariation* Variation;
    std::vector<std::pair<int, const TVarFeatureSubstitution*>> Substitutions;  // by feature index
  };
  std::vector<TWritten> written;
  for (const auto& v : aVariations.Items()) {
    TWritten w{v.get(), {}};
    for (const auto& s : v->fSubstitutions.Items()) {
      const int index = IndexIn(aLists.Features, s->fFeatureFrom);
      if (index >= 0) w.Substitutions.emplace_back(index, s.get());
    }
    if (w.Substitutions.empty()) continue;
    std::stable_sort(w.Substitutions.begin(), w.Substitutions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    w.Substitutions.erase(std::unique(w.Substitutions.begin(), w.Substitutions.end(),
                                      [](const auto& a, const auto& b) { return a.first == b.first; }),
                          w.Substitutions.end());
    written.push_back(std::move(w));
  }

  TBuffer b;
  b.Word(1);
  b.Word(0);
  b.Cardinal(static_cast<uint32_t>(written.size()));
  for (size_t i = 0; i < written.size(); ++i) {
    b.Cardinal(0);
    b.Cardinal(0);
  }
  for (size_t i = 0; i < written.size(); ++i) {
    const TWritten& w = written[i];
    const int64_t record = 8 + 8 * static_cast<int64_t>(i);
    // ConditionSet, its conditions right behind the offsets.
    const int64_t conditionSet = b.Size();
    b.PatchCardinal(record, conditionSet);
    const TVarConditions& conditions = w.Variation->fConditions;
    b.Word(static_cast<uint32_t>(conditions.Count()));
    for (int c = 0; c < conditions.Count(); ++c) b.Cardinal(static_cast<uint32_t>(2 + 4 * conditions.Count() + 8 * c));
    for (const auto& c : conditions.Items()) {
      if (c->fAxis->LocationIndex() < 0)
        throw EFeatureSetException(
            SafeFormat("Feature variation condition on the unused axis %s", {c->fAxis->AxisTag.ToString()}));
      b.Word(1);
      b.Word(static_cast<uint32_t>(c->fAxis->LocationIndex()));
      b.Word(DoubleToF2Dot14(c->NormalizedMinValue()));
      b.Word(DoubleToF2Dot14(c->NormalizedMaxValue()));
    }
    // FeatureTableSubstitution, the alternate Feature tables behind it.
    const int64_t substitutions = b.Size();
    b.PatchCardinal(record + 4, substitutions);
    b.Word(1);
    b.Word(0);
    b.Word(static_cast<uint32_t>(w.Substitutions.size()));
    std::vector<int64_t> offsetPositions;
    for (const auto& [index, s] : w.Substitutions) {
      b.Word(static_cast<uint32_t>(index));
      offsetPositions.push_back(b.Size());
      b.Cardinal(0);
    }
    for (size_t s = 0; s < w.Substitutions.size(); ++s) {
      b.PatchCardinal(offsetPositions[s], b.Size() - substitutions);
      std::vector<int> lookups;
      for (const TAbstractFeatureSetLookup* lookup : w.Substitutions[s].second->fFeatureTo->fLookups) {
        const int index = IndexIn(aLists.Lookups, lookup);
        if (index >= 0 && std::find(lookups.begin(), lookups.end(), index) == lookups.end()) lookups.push_back(index);
      }
      b.Word(0);
      b.Word(static_cast<uint32_t>(lookups.size()));
      for (int l : lookups) b.Word(static_cast<uint32_t>(l));
    }
  }
  aStream.WriteBuffer(b.fBytes.data(), b.fBytes.size());
}

}  // namespace vf
