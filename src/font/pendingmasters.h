// TPendingMasters: the default master layers a font read left to be made on
// first use. A read of a large font gives every glyph of paths alone, and
// every composite glyph whose outline it leaves pending, one record here in
// place of its layer list, master layer, outline and metrics;
// the glyph makes them from the record the first time its layers are asked
// for, as the read would have left them: the outline pending on the read's
// source with the facts of its check, the advance and vertical metrics as
// read, and no states, since the open's update bracket ends with them reset.
//
// The records are written while the font is read, on the reading thread;
// afterwards they are only read, under the glyph's lock, from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "outline/outlinebase.h"

namespace vf {

class TCompositeMember;
class TFontMaster;
class TGlyphLayers;

struct TPendingMaster {
  TPendingOutlineFacts Facts;
  int32_t SourceIndex = -1;
  // The outline's instructions, at this offset of the instruction bytes.
  int32_t InstructionLength = 0;
  int64_t InstructionsAt = 0;
  // The boxes were asked for while the font was read (to measure metrics).
  bool BoxesAsked = false;
  bool HasAdvanceWidth = false;
  bool HasVerticalMetrics = false;
  // The glyph has no outline (an empty record): the master made holds an
  // empty one, read from nothing.
  bool NoOutline = false;
  // The check found the first component may give the composite its
  // metrics; the open gave the glyph the base() expressions for them
  // (TGlyphContainer::SetUseMetricsExpressions), so the master made takes
  // its left side bearing and advance width from the glyph's expressions.
  bool MayTakeBaseMetrics = false;
  bool BaseMetrics = false;
  double AdvanceWidth = 0;
  // The vertical offset as the read's top side bearing left it.
  double VerticalOffset = 0;
  double AdvanceHeight = 0;

  // What the master made from the record answers, without making it.
  TGlyphType GlyphType() const {
    return Facts.Contours > 0     ? TGlyphType::gtSimple
           : Facts.Components > 0 ? TGlyphType::gtComposite
                                  : TGlyphType::gtEmpty;
  }
  double AdvanceWidthValue() const { return HasAdvanceWidth && AdvanceWidth > 0 ? AdvanceWidth : 0; }
};

class TPendingMasters {
public:
  // aInstructionBytes (held by aSource) hold the records' instructions.
  TPendingMasters(std::shared_ptr<const TOutlineSource> aSource, TFontMaster* aMaster, size_t aCount,
                  const uint8_t* aInstructionBytes = nullptr);
  ~TPendingMasters();
  TPendingMasters(const TPendingMasters&) = delete;
  TPendingMasters& operator=(const TPendingMasters&) = delete;

  TFontMaster* Master() const { return fMaster; }
  TPendingMaster& operator[](int32_t aIndex) { return fItems[static_cast<size_t>(aIndex)]; }
  const TPendingMaster& operator[](int32_t aIndex) const { return fItems[static_cast<size_t>(aIndex)]; }

  // The glyphs the components of record aIndex are connected to when its
  // master is made, in element order; none for a record of paths alone.
  std::span<TGlyphAccess* const> ComponentGlyphs(int32_t aIndex) const {
    const TPendingMaster& record = (*this)[aIndex];
    if (record.Facts.Components == 0 || !fSource) return {};
    return fSource->ComponentGlyphs(record.SourceIndex);
  }

  // Reads the first component of record aIndex, connected to its glyph,
  // without making the master; false for a record of paths alone.
  bool FirstComponent(int32_t aIndex, TCompositeMember& aMember) const;

  // Gives aLayers (a new, empty list) the master layer of record aIndex.
  // Takes no lock: the caller holds the glyph's.
  void Make(TGlyphLayers& aLayers, int32_t aIndex) const;
  // How many master layers were made from records in this process, and how
  // many sets of records are alive in it.
  static int64_t MadeCount();
  static int64_t LiveCount();

private:
  std::shared_ptr<const TOutlineSource> fSource;
  TFontMaster* fMaster;
  const uint8_t* fInstructionBytes;
  // The records (13 MB for a font of 65,535 glyphs) lie in pages of their
  // own, which go back to the system when the records go: in the heap they
  // would leave a hole the outlines read next do not fill. Every record is
  // written at once, so the pages are mapped in with the call.
  TPendingMaster* fItems = nullptr;
  size_t fBytes = 0;
};

}  // namespace vf
