/*
 * Loads a FeatureVariations table in two phases. TReader first walks the whole binary table and
 * returns plain TRecord values, raising through Fail on bad data, so an error there leaves the
 * model as it was. LoadFeatureVariationsFromFontStream then turns the records into variations in
 * table order, which matters because the first variation that applies wins. The reader's methods
 * share one stream and move its position, so each array of offsets is read out completely before
 * an offset in it is followed.
 */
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
    // May hold null entries, which keep the place of lookups the caller dropped; they are skipped
    // when the substitute is built.
    std::vector<TAbstractFeatureSetLookup*> Lookups;
  };
  // One unknown condition clears it and the whole record is then skipped, since applying it
  // without that condition would widen the region where it holds.
  bool Known = true;  // every condition of a format this reader knows
  std::vector<TCondition> Conditions;
  std::vector<TSubstitution> Substitutions;
};

class TReader {
public:
  // Offsets count from where the stream stood at construction, and the limit is the end of the
  // stream, not of the table.
  TReader(TStream& aStream, const TFeatureVariationsTableLists& aLists, const TVariationAxes& aAxes)
      : fStream(aStream), fLists(aLists), fAxes(aAxes), fBase(aStream.Position()), fSize(aStream.Size()) {}

  std::vector<TRecord> Read() {
    Need(0, 8, "FeatureVariations header");
    const uint16_t major = ReadBigEndianWord(fStream), minor = ReadBigEndianWord(fStream);
    if (major != 1) Fail("Unsupported FeatureVariations version %d.%d", {major, minor});
    const uint32_t count = ReadBigEndianCardinal(fStream);
    // The count is checked before the vector is sized from it, so a huge count fails here instead
    // of causing a huge allocation. With 3 records, 8 + 3 * 8 = 32 bytes must be present.
    Need(8, int64_t{count} * 8, "FeatureVariations records");
    std::vector<std::pair<uint32_t, uint32_t>> offsets(count);
    for (auto& [conditions, substitutions] : offsets) {
      conditions = ReadBigEndianCardinal(fStream);
      substitutions = ReadBigEndianCardinal(fStream);
    }
    std::vector<TRecord> records(count);
    for (uint32_t i = 0; i < count; ++i) {
      // An offset of 0 means the part is absent: the record then has no conditions, or no
      // substitutions.
      if (offsets[i].first) ReadConditionSet(offsets[i].first, records[i]);
      if (offsets[i].second) ReadSubstitutions(offsets[i].second, records[i]);
    }
    return records;
  }

private:
  // aSize bytes at aOffset from the table start must be in the stream;
  // positions the stream there.
  void Need(int64_t aOffset, int64_t aSize, const char* aWhat) {
    // The sums are 64-bit, so 32-bit offsets and counts from the font cannot wrap past the check.
    // Base 100, offset 8 and size 24 need a stream of at least 132 bytes.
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
      // Goes back to the start of the condition, now asking for its full 8 bytes; the seek then
      // passes over the format word already read.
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
    // Built outside the list first, because AddCondition rounds to user values and
    // FindByConditions has to compare the rounded ranges. If an equal variation exists, this
    // object is dropped and only the record's substitutions are used.
    auto read = std::make_unique<TOpenTypeFeatureVariation>(&featureSet);
    for (const TRecord::TCondition& c : record.Conditions) read->AddCondition(c.Axis, c.Min, c.Max);
    TOpenTypeFeatureVariation* variation = aVariations.FindByConditions(read->fConditions);
    if (!variation) variation = aVariations.Add(std::move(read));
    for (const TRecord::TSubstitution& s : record.Substitutions) {
      // Each substitution gets a feature of its own, even when two have the same lookups. The
      // feature set holds it; the variation only points to it.
      TOpenTypeFeature* substitute =
          featureSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&featureSet, s.From->fTag));
      for (TAbstractFeatureSetLookup* lookup : s.Lookups)
        if (lookup) substitute->fLookups.Add(lookup);  // none: a lookup the reader dropped
      variation->fSubstitutions.AddSubstitution(s.From, substitute);
    }
  }
  aVariations.RebuildIds();
}

}  // namespace vf
