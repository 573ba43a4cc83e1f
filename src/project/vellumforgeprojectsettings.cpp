/*
 * Keeps four settings objects under one change notification and stores them as a single block of
 * tagged sections. A child's change reaches ChildChanged, which passes it on only while no update
 * bracket is open; closing the outermost bracket notifies once. Saving reserves room for each
 * header and fills it in once the sizes are known, so the stream must be seekable. Loading hands
 * each child a window on its own section.
 */
#include "project/vellumforgeprojectsettings.h"

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "foundation/substream.h"
#include "project/vellumforgeprojectdatatypes.h"

namespace vf {

namespace {

constexpr TBlockTagRec kGuid = TBlockTagRec::FromName("GUID");
constexpr TBlockTagRec kMetr = TBlockTagRec::FromName("METR");
constexpr TBlockTagRec kGrid = TBlockTagRec::FromName("GRID");
constexpr TBlockTagRec kAnch = TBlockTagRec::FromName("ANCH");

}  // namespace

TVellumforgeProjectSettings::TVellumforgeProjectSettings()
    : fAnchors(std::make_unique<TAnchorSettings>()),
      fGuideLines(std::make_unique<TGuideLineSettings>()),
      fGrid(nullptr),
      fMetrics(std::make_unique<TMetricsSettings>()) {
  fGrid = std::make_unique<TGridSettings>();
  fAnchors->SetOnChange([this](TAnchorSettings&) { ChildChanged(); });
  fGuideLines->SetOnChange([this](TGuideLineSettings&) { ChildChanged(); });
  fMetrics->SetOnChange([this](TMetricsSettings&) { ChildChanged(); });
  fGrid->SetOnChange([this](TGridSettings&) { ChildChanged(); });
}

TVellumforgeProjectSettings::~TVellumforgeProjectSettings() {
  // The children go while fOnChange and fUpdateCount still exist. Both are declared after the
  // children, so implicit destruction would end them first, while the children's handlers could
  // still reach them.
  fGrid.reset();
  fMetrics.reset();
  fGuideLines.reset();
  fAnchors.reset();
}

uint32_t TVellumforgeProjectSettings::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "ProjectSettings");
}

void TVellumforgeProjectSettings::ChildChanged() {
  if (fUpdateCount == 0) Changed();
}

void TVellumforgeProjectSettings::Changed() {
  if (fOnChange) fOnChange(*this);
}

void TVellumforgeProjectSettings::BeginUpdate() { ++fUpdateCount; }

void TVellumforgeProjectSettings::EndUpdate() {
  // With two nested brackets the first EndUpdate takes the count from 2 to 1 and stays silent; the
  // second notifies, whether or not a child changed. An unmatched call does nothing.
  if (fUpdateCount > 0 && --fUpdateCount == 0) Changed();
}

void TVellumforgeProjectSettings::SaveToStream(TStream& aStream) {
  const int64_t p = aStream.Position();
  fNumberOfSections = 0;
  const uint8_t zero[8] = {};
  aStream.WriteBuffer(zero, 8);
  auto section = [&](const TBlockTagRec& aTag, const std::function<void()>& aWrite) {
    ++fNumberOfSections;
    const int64_t s = aStream.Position();
    aStream.WriteBuffer(zero, 8);
    aWrite();
    const int64_t end = aStream.Position();
    aStream.SetPosition(s);
    WriteCardinal(aStream, aTag.Tag);
    // The size leaves out the eight header bytes: a section begun at 100 and ending at 128 stores
    // 128 - 100 - 8 = 20.
    WriteCardinal(aStream, static_cast<uint32_t>(end - s - 8));
    aStream.SetPosition(end);
  };
  section(kGuid, [&] { fGuideLines->SaveToStream(aStream); });
  section(kMetr, [&] { fMetrics->SaveToStream(aStream); });
  section(kGrid, [&] { fGrid->SaveToStream(aStream); });
  section(kAnch, [&] { fAnchors->SaveToStream(aStream); });
  aStream.SetPosition(p);
  WriteCardinal(aStream, cBlockVersion);
  WriteCardinal(aStream, static_cast<uint32_t>(fNumberOfSections));
  aStream.Seek(0, TSeekOrigin::soEnd);
}

void TVellumforgeProjectSettings::LoadFromStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  TSubStream block(aStream, start, aStream.Size() - start);
  if (ReadCardinal(block) != cBlockVersion) return;
  const uint32_t count = ReadCardinal(block);
  for (uint32_t i = 0; i < count; ++i) {
    const TBlockTagRec tag{ReadCardinal(block)};
    const int64_t size = ReadCardinal(block);
    const int64_t at = block.Position();
    // A section reaching past the block raises "Substream offset is out of range".
    TSubStream data(block, at, size);
    try {
      if (tag == kGrid)
        fGrid->LoadFromStream(data);
      else if (tag == kGuid)
        fGuideLines->LoadFromStream(data);
      else if (tag == kAnch)
        fAnchors->LoadFromStream(data);
      else if (tag == kMetr)
        fMetrics->LoadFromStream(data);
      else
        LogWarning("Unknown project settings block \"%-4s\" detected. Will be discarded when project is saved!",
                   {tag.Name()});
    } catch (const Exception&) {
      LogError("Failed to read section!");
    }
    // The next section is found from the stored size, not from where the reader stopped, so a
    // failed or short read cannot shift what follows.
    block.SetPosition(at + size);
  }
}

}  // namespace vf
