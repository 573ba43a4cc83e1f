// The controller's clipboard commands: copying glyphs as the glyph stream
// with the font identification and selection records, and pasting them
// back into this or another open font.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/glyphlayerlist.h"
#include "project/clipboardaccess.h"
#include "project/pasteactions.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Paste compares this with the low 16 bits of the stored value, so a record marked 0x00010007
// still passes as version 7.
constexpr uint32_t kFontIdentificationVersion = 7;
constexpr uint32_t kSelectionRecordVersion = 7;
constexpr const char* kClipboardInvalidMessage = "The clipboard contains invalid data.";
constexpr const char* kClipboardUnsupportedMessage =
    "The clipboard contains data that is not supported with this version.";

// Returned by reference so that SetClipboard can assign through it. The pointer is not owned: the
// clipboard object has to outlive its use.
IClipboardAccess*& ClipboardSlot() {
  static IClipboardAccess* clipboard = nullptr;
  return clipboard;
}

TPasteSpecialDialog& PasteSpecialSlot() {
  static TPasteSpecialDialog dialog;
  return dialog;
}

void ShowClipboardError(const std::string& aMessage) {
  const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
  if (hooks.fShowError) hooks.fShowError(aMessage);
}

struct TCopiedFontIdentification {
  uint32_t Version = 0;
  uint32_t FontId = 0;
  uint16_t UnitsPerEm = 0;
  bool Variable = false;
};

// The record is 4 + 4 + 2 + 1 = 11 bytes in the order WriteFontIdentification puts them. The size
// is tested before the first read, so a short record leaves aIdentification untouched.
bool ReadCopiedIdentification(TMemoryStream& aStream, TCopiedFontIdentification& aIdentification) {
  if (aStream.Size() < 11) return false;
  aIdentification.Version = ReadCardinal(aStream);
  aIdentification.FontId = ReadCardinal(aStream);
  aIdentification.UnitsPerEm = ReadWord(aStream);
  aIdentification.Variable = ReadByte(aStream) != 0;
  return true;
}

// Writes a table of per-glyph offsets (from aStart) followed by the
// records, one per glyph.
template <class TWriter>
void WriteGlyphStreamTable(TStream& aStream, int64_t aStart, int32_t aHeaderField, int32_t aCount,
                           const TWriter& aWriter) {
  // The table is a count, one 4-byte offset per glyph, then the records: with three glyphs the
  // first record lies at table + 16. Header field n is at aStart + 4 * n, so field 2 is patched at
  // byte 8 of the glyph stream.
  const int64_t table = aStream.Position();
  const int64_t end0 = aStream.Position();
  aStream.SetPosition(aStart + 4 * aHeaderField);
  WriteInteger(aStream, static_cast<int32_t>(table - aStart));
  aStream.SetPosition(end0);
  WriteInteger(aStream, aCount);
  for (int32_t i = 0; i < aCount; ++i) WriteInteger(aStream, 0);
  for (int32_t i = 0; i < aCount; ++i) {
    const int64_t record = aStream.Position();
    aWriter(i);
    const int64_t end = aStream.Position();
    // Fills in slot i, past the count, then goes back to the end of the record; without that
    // return the next record would overwrite the remaining slots.
    aStream.SetPosition(table + 4 + 4 * static_cast<int64_t>(i));
    WriteInteger(aStream, static_cast<int32_t>(record - aStart));
    aStream.SetPosition(end);
  }
}

}  // namespace

// Tests the frame of the stream, not the contents of the glyph records: the counts have to agree
// and the offsets have to land inside it. On success the position is back at 0.
bool GlyphStreamLooksValid(TMemoryStream& aStream) {
  try {
    const int64_t size = aStream.Size();
    // The header is a count and five offsets, 6 * 4 = 24 bytes, so no table or record may start
    // below 24.
    if (size < 24) return false;
    aStream.SetPosition(0);
    const int32_t count = ReadInteger(aStream);
    if (count < 0 || count > size / 4) return false;
    int32_t offsets[5];
    for (int32_t& offset : offsets) {
      offset = ReadInteger(aStream);
      // A table needs room for its own 4-byte count, hence size - 4; an empty table at the very
      // end just fits.
      if (offset < 24 || offset > size - 4) return false;
    }
    aStream.SetPosition(offsets[0]);
    const int32_t names = ReadInteger(aStream);
    if (names != count) return false;
    // The names have no offsets of their own and are read through in turn; an exception from a
    // read makes the stream invalid.
    for (int32_t i = 0; i < names; ++i) (void)ReadUnicodeString(aStream);
    for (int t = 1; t < 5; ++t) {
      aStream.SetPosition(offsets[t]);
      const int32_t entries = ReadInteger(aStream);
      // The product is taken in 64 bits so that a large count cannot overflow.
      if (entries != count || static_cast<int64_t>(entries) * 4 > aStream.Remaining()) return false;
      for (int32_t i = 0; i < entries; ++i) {
        const int32_t at = ReadInteger(aStream);
        if (at < 24 || at >= size) return false;
      }
    }
    aStream.SetPosition(0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Null is allowed: the format queries then answer false and OpenClipboardWithRetry raises.
void TTrueTypeFontManager::SetClipboard(IClipboardAccess* aClipboard) { ClipboardSlot() = aClipboard; }
IClipboardAccess* TTrueTypeFontManager::Clipboard() { return ClipboardSlot(); }
void TTrueTypeFontManager::SetPasteSpecialDialog(TPasteSpecialDialog aDialog) {
  PasteSpecialSlot() = std::move(aDialog);
}

// --- clipboard routines

void TTrueTypeFontManager::OpenClipboardWithRetry() {
  // Another program may hold the clipboard for a moment, so opening is tried six times: at once,
  // after waits of 100, 200, 300 and 400 ms, and after a last 500 ms. A clipboard that stays busy
  // blocks the calling thread for about 1.5 seconds before the error.
  IClipboardAccess* clipboard = Clipboard();
  if (!clipboard) RaiseError("No clipboard is available");
  if (clipboard->Open()) return;
  for (int n = 1; n <= 4; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * n));
    if (clipboard->Open()) return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!clipboard->Open()) RaiseError("Cannot open clipboard");
}

// Swallows what Close throws, so that WithClipboardOpen can call it while passing on another
// exception.
void TTrueTypeFontManager::CloseClipboardQuietly() {
  try {
    if (IClipboardAccess* clipboard = Clipboard()) clipboard->Close();
  } catch (...) {
  }
}

// Pairs one open with one close, also when aWork throws. If opening fails, the error leaves before
// the try and nothing is closed.
void TTrueTypeFontManager::WithClipboardOpen(const std::function<void(IClipboardAccess&)>& aWork) {
  OpenClipboardWithRetry();
  try {
    aWork(*Clipboard());
  } catch (...) {
    CloseClipboardQuietly();
    throw;
  }
  CloseClipboardQuietly();
}

// An empty stream adds no format. Clipboard() is used unchecked, so call this inside
// WithClipboardOpen, which has raised already if there is none.
void TTrueTypeFontManager::PutStreamOnClipboard(TMemoryStream& aStream, const std::string& aMimeType) {
  if (aStream.Size() == 0) return;
  Clipboard()->SetData(aMimeType,
                       std::string(reinterpret_cast<const char*>(aStream.Memory()), static_cast<size_t>(aStream.Size())));
}

// The stream is cleared first, so false leaves it empty. True means the format is there, even if
// it holds no bytes; callers check the size.
bool TTrueTypeFontManager::GetStreamFromClipboard(TMemoryStream& aStream, const std::string& aMimeType) {
  aStream.Clear();
  IClipboardAccess* clipboard = Clipboard();
  if (!clipboard || !clipboard->HasFormat(aMimeType)) return false;
  const std::string bytes = clipboard->Data(aMimeType);
  if (!bytes.empty()) aStream.WriteBuffer(bytes.data(), bytes.size());
  aStream.SetPosition(0);
  return true;
}

bool TTrueTypeFontManager::ClipboardHasSVG() {
  IClipboardAccess* c = Clipboard();
  return c && (c->HasFormat(kMimeSVG) || c->HasFormat(kMimeInkscapeSVG));
}
bool TTrueTypeFontManager::ClipboardHasPDF() {
  IClipboardAccess* c = Clipboard();
  return c && c->HasFormat(kMimePDF);
}
bool TTrueTypeFontManager::ClipboardHasEPS() {
  IClipboardAccess* c = Clipboard();
  return c && c->HasFormat(kMimeEPS);
}
bool TTrueTypeFontManager::ClipboardHasImage() {
  IClipboardAccess* c = Clipboard();
  return c && (c->HasImage() || ClipboardHasSVG() || ClipboardHasPDF() || ClipboardHasEPS());
}

// --- records

void TTrueTypeFontManager::WriteFontIdentification(TStream& aStream) const {
  WriteNative<uint32_t>(aStream, kFontIdentificationVersion);
  WriteNative<uint32_t>(aStream, fFontContainer->FontId());
  WriteWord(aStream, static_cast<uint16_t>(fFontContainer->GlobalMetrics().fUnitsPerEm));
  WriteByte(aStream, fFontContainer->IsVariable() ? 1 : 0);
}

// The list holds glyph indexes, so the record is of use in the font it came from alone.
// PasteSelectedGlyphsToGlyph goes by names for another font.
void TTrueTypeFontManager::WriteClipboardSelection(TStream& aStream) const {
  WriteNative<uint32_t>(aStream, kSelectionRecordVersion);
  fSelectedGlyphList->SaveToStream(aStream);
}

void TTrueTypeFontManager::WriteGlyphClipboardData(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  std::vector<TGlyphContainer*> glyphs;
  // Indexes outside the font drop out before the count is taken, so the header and the five tables
  // agree on it.
  for (const int32_t index : fSelectedGlyphList->Indexes())
    if (index >= 0 && index < font.Count()) glyphs.push_back(font.Items(index));
  const auto count = static_cast<int32_t>(glyphs.size());
  const int64_t start = aStream.Position();
  WriteInteger(aStream, count);
  for (int i = 0; i < 5; ++i) WriteInteger(aStream, 0);
  const int64_t names = aStream.Position();
  aStream.SetPosition(start + 4);
  WriteInteger(aStream, static_cast<int32_t>(names - start));
  aStream.SetPosition(names);
  WriteInteger(aStream, count);
  for (TGlyphContainer* glyph : glyphs) WriteUnicodeString(aStream, glyph->Name());
  const TBaseLayer* shown = fSelectedLayerInstance->Layer();
  if (!shown) shown = font.DefaultMaster();
  WriteGlyphStreamTable(aStream, start, 2, count, [&](int32_t i) { glyphs[i]->SaveGlyphDataToStream(aStream); });
  WriteGlyphStreamTable(aStream, start, 3, count,
                        [&](int32_t i) { glyphs[i]->SaveInstanceToUniversalStream(aStream, shown); });
  WriteGlyphStreamTable(aStream, start, 4, count,
                        [&](int32_t i) { glyphs[i]->Layers().SaveToUniversalStream(aStream); });
  WriteGlyphStreamTable(aStream, start, 5, count,
                        [&](int32_t i) { font.GlyphAnchors().SaveToUniversalStream(aStream, glyphs[i]); });
}

// --- commands

void TTrueTypeFontManager::CopySelectedGlyphs() {
  // Builds the data in memory first and opens the clipboard last, so its old contents stay if
  // building throws.
  TFontContainer& font = *fFontContainer;
  if (fSelectedGlyphList->Count() == 0) return;
  // The stream carries unique names; the font keeps its own.
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(font.Count()));
  for (int32_t g = 0; g < font.Count(); ++g) names.push_back(font.Items(g)->Name());
  // Runs on the normal and the failing path alike. It goes by glyph index, so the glyph order must
  // not change between saving and restoring.
  const auto restoreNames = [&] {
    font.BeginUpdate();
    for (int32_t g = 0; g < font.Count() && g < static_cast<int32_t>(names.size()); ++g)
      if (font.Items(g)->Name() != names[static_cast<size_t>(g)]) font.Items(g)->SetName(names[static_cast<size_t>(g)]);
    font.EndUpdate(false);
  };
  font.BeginUpdate();
  font.ForceBasicUniqueGlyphNames();
  font.EndUpdate(false);
  try {
    TMemoryStream identification, selection, glyphData;
    WriteFontIdentification(identification);
    WriteClipboardSelection(selection);
    WriteGlyphClipboardData(glyphData);
    std::string text;
    for (const int32_t index : fSelectedGlyphList->Indexes()) {
      if (!text.empty()) text += "\n";
      text += font.Items(index)->Name();
    }
    // One glyph with contours in its shown layer also goes as contours and
    // as vector data for other programs.
    TMemoryStream contours;
    std::string epsText, svgText;
    if (const TGlyphLayerMaster* layer = SingleSelectedGlyphLayer()) {
      const TOutlineElements& elements = layer->Outline().Elements();
      if (elements.Count() > 0) {
        SaveGlyphContoursToStream(contours, elements);
        std::vector<int32_t> all;
        for (int32_t i = 0; i < elements.Count(); ++i) all.push_back(i);
        const double unitsPerEm = font.GlobalMetrics().fUnitsPerEm;
        epsText = WriteLayerAsEPS(elements, all, unitsPerEm);
        svgText = WriteLayerAsSVG(elements, all, unitsPerEm);
      }
    }
    WithClipboardOpen([&](IClipboardAccess& clipboard) {
      clipboard.Clear();
      PutStreamOnClipboard(identification, kMimeFontIdentification);
      clipboard.SetData(kMimeText, text);
      PutStreamOnClipboard(selection, kMimeSelection);
      PutStreamOnClipboard(glyphData, kMimeGlyphData);
      // The contour stream is at least 8 bytes once written, so its size tells whether the vector
      // texts exist.
      if (contours.Size() > 0) {
        PutStreamOnClipboard(contours, kMimeContourData);
        clipboard.SetData(kMimeEPS, epsText);
        clipboard.SetData(kMimeSVG, svgText);
        clipboard.SetData(kMimeInkscapeSVG, svgText);
      }
      // Set after the last SetData, so a failing copy does not turn it on. PasteSelectedGlyphs
      // needs it, besides an equal font id, to treat both fonts as the same.
      fValidInternalCopyState = true;
    });
  } catch (...) {
    restoreNames();
    throw;
  }
  restoreNames();
}

// The colour glyph check comes before the copy, so a refused cut leaves the clipboard alone. The
// deletion comes last, so the glyphs stay if copying throws.
bool TTrueTypeFontManager::CutSelectedGlyphs() {
  if (fSelectedGlyphList->Count() == 0) return false;
  if (CheckUsedByColorGlyphs(fSelectedGlyphList->Indexes())) return false;
  CopySelectedGlyphs();
  return PerformActionByType(TActionType::atFontDeleteGlyphs, TSelectionTarget::stFont, "Cut Glyphs");
}

bool TTrueTypeFontManager::PasteSelectedGlyphs(bool aPasteSpecial) {
  TMemoryStream identificationStream, glyphData;
  bool haveIdentification = false, haveGlyphs = false;
  // The bytes are taken into memory and the clipboard is closed before the messages and the
  // dialog, so that a waiting user does not keep it from other programs.
  WithClipboardOpen([&](IClipboardAccess&) {
    haveIdentification = GetStreamFromClipboard(identificationStream, kMimeFontIdentification);
    haveGlyphs = GetStreamFromClipboard(glyphData, kMimeGlyphData);
  });
  TCopiedFontIdentification copied;
  if (!haveIdentification || !ReadCopiedIdentification(identificationStream, copied)) {
    ShowClipboardError(kClipboardInvalidMessage);
    return false;
  }
  if ((copied.Version & 0xFFFF) != kFontIdentificationVersion) {
    ShowClipboardError(kClipboardUnsupportedMessage);
    return false;
  }
  if (!haveGlyphs || !GlyphStreamLooksValid(glyphData)) {
    ShowClipboardError(kClipboardInvalidMessage);
    return false;
  }
  TFontContainer& font = *fFontContainer;
  const bool sameFont = copied.FontId == font.FontId() && fValidInternalCopyState;
  // Copied units times scale give units of this font: 1000 units per em pasted into 2048 gives
  // 2.048. A copied value under 16 gives 1.0, which also rules out a division by zero.
  const double scale =
      copied.UnitsPerEm < 16 ? 1.0 : static_cast<double>(font.GlobalMetrics().fUnitsPerEm) / copied.UnitsPerEm;
  using G = TGlyphPropertyFlag;
  using M = TMetricsPropertyFlag;
  TPasteSpecialChoice choice;
  choice.GlyphProperties = {G::gpType, G::gpOutline, G::gpMask, G::gpMetrics, G::gpExpressions, G::gpAnchors,
                            G::gpOutlineColor};
  // One variable font on either side is enough to choose all layers.
  choice.GlyphProperties.Include(copied.Variable || font.IsVariable() ? G::gpAllLayers : G::gpActiveLayer);
  choice.MetricsProperties = {M::mpLSB, M::mpAW, M::mpTSB, M::mpAH};
  std::string caption = "Paste";
  if (aPasteSpecial) {
    caption = "Paste Special";
    const TPasteSpecialDialog& dialog = PasteSpecialSlot();
    // The dialog may change the defaults set above. A missing dialog and a refused one both end
    // the paste without a message.
    if (!dialog || !dialog(copied.Variable, choice)) return false;
  }
  return ActionFontGlyphsFromStream(caption, glyphData, sameFont, scale, choice);
}

// Adds glyphs this font already has as members; the copied outlines are not pasted. Within the
// same font the copied indexes pick them, from another font the copied names do.
bool TTrueTypeFontManager::PasteSelectedGlyphsToGlyph(bool aAsColorMembers) {
  TMemoryStream identificationStream, selectionStream, glyphData;
  bool haveIdentification = false, haveSelection = false, haveGlyphs = false;
  WithClipboardOpen([&](IClipboardAccess&) {
    haveIdentification = GetStreamFromClipboard(identificationStream, kMimeFontIdentification);
    haveSelection = GetStreamFromClipboard(selectionStream, kMimeSelection);
    haveGlyphs = GetStreamFromClipboard(glyphData, kMimeGlyphData);
  });
  TCopiedFontIdentification copied;
  if (!haveIdentification || !ReadCopiedIdentification(identificationStream, copied)) {
    ShowClipboardError(kClipboardInvalidMessage);
    return false;
  }
  if ((copied.Version & 0xFFFF) != kFontIdentificationVersion) {
    ShowClipboardError(kClipboardUnsupportedMessage);
    return false;
  }
  TFontContainer& font = *fFontContainer;
  TSelectedGlyphList members;
  try {
    if (copied.FontId == font.FontId()) {
      if (!haveSelection || selectionStream.Size() < 4) {
        ShowClipboardError(kClipboardInvalidMessage);
        return false;
      }
      if ((ReadCardinal(selectionStream) & 0xFFFF) != kSelectionRecordVersion) {
        ShowClipboardError(kClipboardUnsupportedMessage);
        return false;
      }
      members.LoadFromStream(selectionStream);
      // One index outside the font, as after glyphs were deleted since the copy, refuses the whole
      // paste.
      for (const int32_t index : members.Indexes())
        if (index < 0 || index >= font.Count()) {
          ShowClipboardError(kClipboardInvalidMessage);
          return false;
        }
    } else {
      if (!haveGlyphs || !GlyphStreamLooksValid(glyphData)) {
        ShowClipboardError(kClipboardInvalidMessage);
        return false;
      }
      // Bytes 4 to 7 hold the offset of the name table, 24 in a stream from
      // WriteGlyphClipboardData. Names this font lacks are passed over.
      glyphData.SetPosition(4);
      glyphData.SetPosition(ReadInteger(glyphData));
      const int32_t names = ReadInteger(glyphData);
      for (int32_t i = 0; i < names; ++i) {
        const int32_t index = font.GlyphIndexByName(ReadUnicodeString(glyphData));
        if (index >= 0) members.SetSelected(index, true);
      }
    }
  } catch (const std::exception&) {
    ShowClipboardError(kClipboardInvalidMessage);
    return false;
  }
  if (members.Count() == 0) return false;
  if (aAsColorMembers) {
    TGlyphContainer* target = SingleSelectedGlyph();
    if (!target) return false;
    AddColorMembersToGlyph(target->GlyphIndex(), members, "Paste Color Glyph Members");
    return true;
  }
  return AddGlyphMembers(members, "Paste Glyph Members");
}

// The action keeps a pointer to aGlyphData, so the stream has to live until PerformSelectionAction
// returns. An empty caption leaves the action's own name.
bool TTrueTypeFontManager::ActionFontGlyphsFromStream(const std::string& aCaption, TStream& aGlyphData, bool aSameFont,
                                                      double aScale, const TPasteSpecialChoice& aChoice) {
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atFontGlyphsFromStream, TSelectionTarget::stFont);
  auto* paste = dynamic_cast<TActionFontGlyphsFromStream*>(action.get());
  if (!paste) RaiseError("Unknown action type");
  aGlyphData.SetPosition(0);
  paste->fStreamGlyphData = &aGlyphData;
  paste->fSameFont = aSameFont;
  paste->fScale = aScale;
  paste->fPasteDestination = aChoice.Destination;
  paste->fGlyphPropertyFlags = aChoice.GlyphProperties;
  paste->fMetricsPropertyFlags = aChoice.MetricsProperties;
  paste->fCharacterPropertyFlag = aChoice.Characters;
  if (!aCaption.empty()) action->SetName(aCaption);
  return PerformSelectionAction(*action);
}

}  // namespace vf
