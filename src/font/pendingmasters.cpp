#include "font/pendingmasters.h"

#include <sys/mman.h>

#include <atomic>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"

namespace vf {

namespace {

std::atomic<int64_t> gMadeCount{0};
std::atomic<int64_t> gLiveCount{0};

static_assert(std::is_trivially_destructible_v<TPendingMaster>, "the records' pages are unmapped without destructors");

}  // namespace

TPendingMasters::TPendingMasters(std::shared_ptr<const TOutlineSource> aSource, TFontMaster* aMaster, size_t aCount,
                                 const uint8_t* aInstructionBytes)
    : fSource(std::move(aSource)), fMaster(aMaster), fInstructionBytes(aInstructionBytes) {
  if (aCount > 0) {
    if (aCount > std::numeric_limits<size_t>::max() / sizeof(TPendingMaster)) throw std::bad_alloc();
    const size_t bytes = aCount * sizeof(TPendingMaster);
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    fItems = static_cast<TPendingMaster*>(pages);
    fBytes = bytes;
    std::uninitialized_value_construct_n(fItems, aCount);
  }
  gLiveCount.fetch_add(1, std::memory_order_relaxed);
}

TPendingMasters::~TPendingMasters() {
  if (fItems) munmap(fItems, fBytes);
  gLiveCount.fetch_sub(1, std::memory_order_relaxed);
}

void TPendingMasters::Make(TGlyphLayers& aLayers, int32_t aIndex) const {
  const TPendingMaster& record = (*this)[aIndex];
  TGlyphLayerMaster& layer = aLayers.AddMaster(fMaster);
  TOutlineBase& outline = layer.Outline();
  if (!record.NoOutline) {
    outline.SetPending(fSource, record.SourceIndex, record.Facts);
    outline.Changed();
  }
  if (record.InstructionLength > 0 && fInstructionBytes) {
    outline.InstructionStream().WriteBuffer(fInstructionBytes + record.InstructionsAt, record.InstructionLength);
    outline.Changed();
  }
  TOutlineMetrics& metrics = layer.Metrics();
  if (record.HasAdvanceWidth) metrics.InitAW(record.AdvanceWidth);
  if (record.HasVerticalMetrics) {
    metrics.SetVerticalOffset(record.VerticalOffset);
    metrics.InitAH(record.AdvanceHeight);
  }
  if (record.BaseMetrics) {
    metrics.SetTarget(TExpressionDestination::edLSB, TExpressionTarget::etGlyph);
    metrics.SetTarget(TExpressionDestination::edAW, TExpressionTarget::etGlyph);
  }
  // The read's boxes hold while the angle does; at another angle the boxes
  // stay outdated, to be worked out when asked (building the outline here,
  // under the glyph's lock, would take a lock of the same family).
  if (record.BoxesAsked) {
    const TGlyphAccess* glyph = outline.GetGlyph();
    const TFontAccess* font = glyph ? glyph->GetFontAccess() : nullptr;
    if (font && font->ItalicAngle(outline.BaseLayer()) == record.Facts.Angle) outline.BoundingBoxInk();
  }
  // Made in the bracket that made the glyph, the layers report the new
  // outline as the read's would; made later, they are as that bracket's end
  // left the read's.
  const TGlyphAccess* owner = aLayers.GlyphObject()->LayerGlyphAccess();
  if (!owner->GetStates().Contains(TGlyphContainerState::gsNew)) aLayers.ResetStates();
  gMadeCount.fetch_add(1, std::memory_order_relaxed);
}

bool TPendingMasters::FirstComponent(int32_t aIndex, TCompositeMember& aMember) const {
  const TPendingMaster& record = (*this)[aIndex];
  return record.Facts.Components > 0 && fSource && fSource->FirstComponent(record.SourceIndex, aMember);
}

int64_t TPendingMasters::MadeCount() { return gMadeCount.load(std::memory_order_relaxed); }
int64_t TPendingMasters::LiveCount() { return gLiveCount.load(std::memory_order_relaxed); }

}  // namespace vf
