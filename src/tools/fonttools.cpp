/*
 * Supplies the fallback behaviour of the font tools, keeps the one set of tools in use and
 * implements the list of character metrics. In the base class each hand-over throws through
 * RaiseNotAvailable without touching its arguments, except NewOutlineScaleTransform, which returns
 * a working object; a derived class overrides what it can offer. FontTools and SetFontTools share
 * the slot behind ToolsInUse, which has no lock. The metrics list is a plain vector searched from
 * the front, so its setters take time in proportion to its length.
 */
#include "tools/fonttools.h"

#include <utility>

#include "foundation/format.h"
#include "foundation/progressthread.h"
#include "tools/opticalmetrics.h"

namespace vf {

namespace {

// Being noreturn, it lets the hand-overs that return a bool, an index or a pointer end here
// without a return value. A missing tool therefore reaches the caller as an exception and cannot
// be mistaken for a Cancel.
[[noreturn]] void RaiseNotAvailable(const std::string& aWhat) {
  throw EFontToolNotAvailable(Format("%s is not available.", {aWhat}));
}

// The slot is filled on the first call, so code that runs while other static objects are being
// built finds it ready. Returning the owner by reference lets SetFontTools exchange it.
std::unique_ptr<TFontTools>& ToolsInUse() {
  static std::unique_ptr<TFontTools> tools = std::make_unique<TFontTools>();
  return tools;
}

}  // namespace

void TFontTools::AddFontResource(const std::string&) { RaiseNotAvailable("Adding a font for testing"); }

void TFontTools::RemoveFontResource(const std::string&) { RaiseNotAvailable("Removing a test font"); }

void TFontTools::ShowFontTestForm(const std::string&, const std::string&, bool) {
  RaiseNotAvailable("The font test window");
}

void TFontTools::ShowFontInstallWizard(TVellumforgeProject*) { RaiseNotAvailable("The font installation wizard"); }

bool TFontTools::ShowFontPropertiesForm(TFontContainer&, const std::string&, std::vector<TTag>&, int32_t&) {
  RaiseNotAvailable("The font information dialog");
}

bool TFontTools::ShowTagsForm(TFontContainer&, TTagSettings&) { RaiseNotAvailable("The tags dialog"); }

bool TFontTools::ShowInsertGlyphsForm(TFontContainer&, TInsertGlyphsChoice&) {
  RaiseNotAvailable("The insert glyphs dialog");
}

bool TFontTools::ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest&, std::vector<int32_t>&) {
  RaiseNotAvailable("The glyph selection dialog");
}

bool TFontTools::ShowAddCharactersForm(TFontContainer&, int32_t, std::vector<int32_t>&) {
  RaiseNotAvailable("The add characters dialog");
}

bool TFontTools::ShowFormulaForm(std::string&) { RaiseNotAvailable("The formula dialog"); }

int32_t TFontTools::ShowUsedByForm(TFontContainer&, const TSelectedGlyphList&) {
  RaiseNotAvailable("The used-by dialog");
}

void TFontTools::ShowValidationWizard(TTrueTypeFontManager&, const std::string&) {
  RaiseNotAvailable("The font validation wizard");
}

bool TFontTools::ShowTransformForm(TFontContainer&, int32_t, TTransformationJob&) {
  RaiseNotAvailable("The transform wizard");
}

std::unique_ptr<TProgressThreadEx> TFontTools::NewTransformationThread(TTrueTypeFontManager&, TTransformationJob&) {
  RaiseNotAvailable("The glyph transformer");
}

// This step works without other tools having been set; the caller owns the new object.
std::unique_ptr<TTransformFeatureOutlineScale> TFontTools::NewOutlineScaleTransform() {
  return std::make_unique<TTransformFeatureOutlineScale>();
}

std::unique_ptr<TOpticalMetrics> TFontTools::NewOpticalMetrics(TFontContainer&, const TBaseLayer*) {
  RaiseNotAvailable("The optical metrics engine");
}

bool TFontTools::RunOpticalMetrics(TFontContainer&, const TBaseLayer*, const TOpticalMetricsOptions&,
                                   TCharMetricsObjectList&) {
  RaiseNotAvailable("Optical metrics");
}

bool TFontTools::ShowPrintGlyphDialog(bool, TPrintGlyphOptions&) { RaiseNotAvailable("Printing"); }

bool TFontTools::ShowPrintFontDialog(bool, TPrintFontWhat&, TPrintOverviewOptions&) { RaiseNotAvailable("Printing"); }

std::unique_ptr<TPrintDocument> TFontTools::BeginPrintDocument(const std::string&, int32_t) {
  RaiseNotAvailable("Printing");
}

void TFontTools::PrintTextDocument(const std::string&, const std::string&, const std::string&, int32_t) {
  RaiseNotAvailable("Printing");
}

void TFontTools::PrintFontOverview(TFontContainer&, const TSelectedGlyphList&, const std::string&,
                                   const TPrintOverviewOptions&) {
  RaiseNotAvailable("Printing the glyph overview");
}

// Add does not look for duplicates, so if a code point was added twice the earlier entry is the
// one found.
const TCharMetrics* TCharMetricsObjectList::CharMetricsByCodePoint(int32_t aCodePoint) const {
  for (const TCharMetrics& item : fItems)
    if (item.CodePoint == aCodePoint) return &item;
  return nullptr;
}

// The pointer leads into the vector: Add, Clear or a setter that appends an entry can invalidate
// it.
TCharMetrics* TCharMetricsObjectList::CharMetricsByCodePoint(int32_t aCodePoint) {
  for (TCharMetrics& item : fItems)
    if (item.CodePoint == aCodePoint) return &item;
  return nullptr;
}

void TCharMetricsObjectList::SetLSB(int32_t aCodePoint, int32_t aValue) {
  TCharMetrics* item = CharMetricsByCodePoint(aCodePoint);
  // On an empty list SetLSB(65, 12) makes {65, 12, 0}; SetRSB(65, 8) then finds that entry and
  // completes it to {65, 12, 8}.
  if (!item) item = &fItems.emplace_back(TCharMetrics{aCodePoint, 0, 0});
  item->lsb = aValue;
}

void TCharMetricsObjectList::SetRSB(int32_t aCodePoint, int32_t aValue) {
  TCharMetrics* item = CharMetricsByCodePoint(aCodePoint);
  if (!item) item = &fItems.emplace_back(TCharMetrics{aCodePoint, 0, 0});
  item->rsb = aValue;
}

// Do not keep the reference across SetFontTools: the tools die with the pointer that call returns.
TFontTools& FontTools() { return *ToolsInUse(); }

std::unique_ptr<TFontTools> SetFontTools(std::unique_ptr<TFontTools> aTools) {
  std::unique_ptr<TFontTools> previous = std::move(ToolsInUse());
  // The move above left the slot null, and FontTools dereferences it unchecked, so it must be
  // refilled here even when aTools is null.
  ToolsInUse() = aTools ? std::move(aTools) : std::make_unique<TFontTools>();
  return previous;
}

}  // namespace vf
