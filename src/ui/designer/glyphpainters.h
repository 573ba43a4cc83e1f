// The list-box glyph painters: a painter attaches itself to one list box
// (TGlyphListBox) and draws every item as a small glyph picture with a
// caption, from data its owner hands over through an item callback; it also
// gives each item a hint and selects the item whose glyph has the character
// the user types. TAbstractGlyphPainter holds the mechanics, four painters
// draw four kinds of item:
//   TListBoxGlyphPainterSingle       one glyph (the index is a glyph index
//                                    when no callback is set)
//   TListBoxGlyphPainterSingleGroup  one glyph class
//   TListBoxGlyphPainterPairGroup    one pair adjustment, coloured by its kerning
//   TListBoxGlyphPainterSubSingle    one substitution: inputs, arrow, outputs
//
// Geometry (H the item height, U the units per em): glyphs at scale
// H * 0.65 / U on the baseline round(H * 0.7); captions round(H * 0.275)
// pixels high. Every item is composed in one reused image and copied to the
// list in one go; each glyph picture is drawn once per glyph, colour, height
// and layer and kept, so a repaint costs the visible rows only, however long
// the list.
#pragma once

#include <QImage>
#include <QObject>
#include <QPalette>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "fontdata/fontdatatypes.h"
#include "fontdata/gposvalues.h"
#include "foundation/objectex.h"

class QAbstractItemDelegate;
class QPainter;
class QRect;

namespace vf {

class TBaseLayer;
class TBaseLayerInstance;
class TFontContainer;
class TGlyphClass;
class TGlyphClassReferenceList;
class TGlyphContainer;
class TGlyphListBox;
class TGPOSPair;
class TListBoxGlyphPainterPairGroup;
class TListBoxGlyphPainterSingle;
class TListBoxGlyphPainterSingleGroup;
class TListBoxGlyphPainterSubSingle;

using TOnListBoxGlyphPainterGetSingle = std::function<void(TListBoxGlyphPainterSingle& aPainter, int aIndex,
                                                           TGlyphContainer*& aGlyph, TOTGPOSValue& aValue, bool& aFound)>;
using TOnListBoxGlyphPainterGetSingleGroup =
    std::function<void(TListBoxGlyphPainterSingleGroup& aPainter, int aIndex, TGlyphClass*& aGroup, bool& aFound)>;
using TOnListBoxGlyphPainterGetPairGroup = std::function<void(TListBoxGlyphPainterPairGroup& aPainter, int aIndex,
                                                              TGPOSPair*& aPair, bool& aRightToLeft, bool& aFound)>;
using TOnListBoxGlyphPainterGetSubSingle =
    std::function<void(TListBoxGlyphPainterSubSingle& aPainter, int aIndex, TGlyphClassReferenceList*& aInput,
                       TGlyphClassReferenceList*& aOutput, bool& aRightToLeft, bool& aFound)>;

// The fixed colours of the pictures (ARGB).
inline constexpr TAlphaColor cPainterSelectedBack = 0xFFD1E5FC;  // RGB(209, 229, 252)
inline constexpr TAlphaColor cPainterBlack = 0xFF000000;
inline constexpr TAlphaColor cPainterRed = 0xFFFF0000;
inline constexpr TAlphaColor cPainterDarkGreen = 0xFF006400;
inline constexpr TAlphaColor cPainterDarkBlue = 0xFF00008B;

class TAbstractGlyphPainter : public QObject, public TObjectEx {
  Q_OBJECT
public:
  // Needs a list box and a font; draws the glyphs at aLayer.
  TAbstractGlyphPainter(TGlyphListBox* aListBox, TFontContainer* aFont, TBaseLayer* aLayer);
  ~TAbstractGlyphPainter() override;
  std::string ClassName() const override { return "TAbstractGlyphPainter"; }

  TGlyphListBox* ListBox() const { return fListBox; }
  TFontContainer* FontContainer() const { return fFontContainer; }
  bool ShowCaption() const { return fShowCaption; }
  void SetShowCaption(bool aValue);
  TBaseLayer* Layer() const;
  // Another layer: the kept glyph pictures are dropped.
  void SetLayer(TBaseLayer* aLayer);
  // Drops the kept glyph pictures (after outlines changed).
  void InvalidateGlyphPictures() { fPictures.clear(); }
  size_t GlyphPictureCount() const { return fPictures.size(); }

  // The item's hint ("" for an item not supplied).
  std::string ItemHint(int aIndex);
  // Searches the items from the first for one whose glyph has the typed
  // character (0 to 9, A to Z, a to z): selects it and fires the list's
  // click. False, with a beep, when none matches; false without one for
  // other characters, which stay the list's.
  bool KeyPressed(char32_t aChar);
  // Draws one item into aPainter at aRect (the list's delegate calls it).
  void PaintItem(QPainter& aPainter, const QRect& aRect, int aIndex, bool aSelected);
  // Called after each item was drawn, as the list's own draw handler.
  std::function<void(QPainter& aPainter, const QRect& aRect, int aIndex)> fOriginalPaint;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

  // --- what each painter answers
  virtual std::string DoGetHint(int aIndex);
  virtual void DoDrawCaption(QPainter& aPainter, int aIndex, const QRect& aRect) = 0;
  virtual void DoDrawGlyphs(QPainter& aPainter, int aIndex, bool aSelected, const QRect& aRect) = 0;
  virtual void DoFetchItem(int aIndex) = 0;
  virtual bool DoKeyMatch(int aIndex, char32_t aChar);

  // --- shared drawing
  // The item height in pixels and the glyph scale for it.
  int ItemHeight() const { return fItemHeight; }
  double GlyphScale() const;
  int Baseline() const;
  int UnitsPerEm() const;
  // The glyph at the painter's layer with its left pen origin at aOriginX
  // (pixels from the item's left) and baseline aBaselineY, filled aColor.
  void DrawGlyph(QPainter& aPainter, TGlyphContainer* aGlyph, int aOriginX, int aBaselineY, TAlphaColor aColor);
  // A caption line at (x, top), round(H * 0.275) pixels high.
  void DrawCaption(QPainter& aPainter, int aX, int aY, const std::string& aText, TAlphaColor aColor);
  // Metrics of a glyph at the painter's layer (font units).
  struct TGlyphMetrics {
    double InkLeft = 0, InkRight = 0, LSB = 0, Advance = 0;
  };
  TGlyphMetrics GlyphMetrics(TGlyphContainer* aGlyph);
  // The glyph's lowest code point, -1 without one.
  static int32_t LowestCodePoint(const TGlyphContainer* aGlyph);
  // Key match on the primary glyph of a class that is not gcsSystem.
  static bool ClassKeyMatch(const TGlyphClass* aClass, char32_t aChar);
  // Red for a class of several glyphs, black for a one-glyph class.
  static TAlphaColor ClassColor(const TGlyphClass* aClass);
  // Black ink becomes the list's text colour on a dark list (not on the
  // light selection colour).
  TAlphaColor Ink(TAlphaColor aColor) const;

  bool fShowCaption = true;
  std::unique_ptr<TBaseLayerInstance> fLayerInstance;
  TGlyphListBox* fListBox;
  TFontContainer* fFontContainer;
  QImage fSmoothBitmap;
  int fOldIndex = -1;
  bool fValid = false;

private:
  struct TGlyphPicture {
    QImage Image;
    int OriginX = 0;  // device pixels from the image's left
  };
  const TGlyphPicture* GlyphPicture(TGlyphContainer* aGlyph, TAlphaColor aColor);

  std::map<std::tuple<const TGlyphContainer*, TAlphaColor, int, int>, TGlyphPicture> fPictures;
  QAbstractItemDelegate* fDelegate = nullptr;
  int fItemHeight = 0;
  double fRatio = 1;
  bool fDarkList = false;
  bool fSelectedItem = false;
  QColor fTextColor;
};

class TListBoxGlyphPainterSingleGroup : public TAbstractGlyphPainter {
  Q_OBJECT
public:
  using TAbstractGlyphPainter::TAbstractGlyphPainter;
  std::string ClassName() const override { return "TListBoxGlyphPainterSingleGroup"; }
  TOnListBoxGlyphPainterGetSingleGroup OnGetSingleGroup;

protected:
  std::string DoGetHint(int aIndex) override;
  void DoDrawCaption(QPainter& aPainter, int aIndex, const QRect& aRect) override;
  void DoDrawGlyphs(QPainter& aPainter, int aIndex, bool aSelected, const QRect& aRect) override;
  void DoFetchItem(int aIndex) override;
  bool DoKeyMatch(int aIndex, char32_t aChar) override;

  TGlyphClass* fGroup = nullptr;
};

class TListBoxGlyphPainterSingle : public TAbstractGlyphPainter {
  Q_OBJECT
public:
  using TAbstractGlyphPainter::TAbstractGlyphPainter;
  std::string ClassName() const override { return "TListBoxGlyphPainterSingle"; }
  TOnListBoxGlyphPainterGetSingle OnGetSingle;

protected:
  std::string DoGetHint(int aIndex) override;
  void DoDrawCaption(QPainter& aPainter, int aIndex, const QRect& aRect) override;
  void DoDrawGlyphs(QPainter& aPainter, int aIndex, bool aSelected, const QRect& aRect) override;
  void DoFetchItem(int aIndex) override;
  bool DoKeyMatch(int aIndex, char32_t aChar) override;

  TGlyphContainer* fGlyph = nullptr;
  // Kept with the item, not drawn.
  TOTGPOSValue fValue;
};

class TListBoxGlyphPainterPairGroup : public TAbstractGlyphPainter {
  Q_OBJECT
public:
  using TAbstractGlyphPainter::TAbstractGlyphPainter;
  std::string ClassName() const override { return "TListBoxGlyphPainterPairGroup"; }
  TOnListBoxGlyphPainterGetPairGroup OnGetPairGroup;
  // The colour that shows the pair's kerning at the painter's layer: red
  // for none, dark green for a negative, dark blue for a positive one.
  TAlphaColor KerningColor(const TGPOSPair& aPair, bool aRightToLeft);

protected:
  std::string DoGetHint(int aIndex) override;
  void DoDrawCaption(QPainter& aPainter, int aIndex, const QRect& aRect) override;
  void DoDrawGlyphs(QPainter& aPainter, int aIndex, bool aSelected, const QRect& aRect) override;
  void DoFetchItem(int aIndex) override;
  bool DoKeyMatch(int aIndex, char32_t aChar) override;

  TGPOSPair* fGPOSPair = nullptr;
  bool fRTL = false;

private:
  // The pair's value of one side at the painter's layer.
  TOTGPOSValue SideValue(const TGPOSValueLayers& aLayers) const;
};

class TListBoxGlyphPainterSubSingle : public TAbstractGlyphPainter {
  Q_OBJECT
public:
  using TAbstractGlyphPainter::TAbstractGlyphPainter;
  std::string ClassName() const override { return "TListBoxGlyphPainterSubSingle"; }
  TOnListBoxGlyphPainterGetSubSingle OnGetSubSingle;
  // The substitution kind, 11 to 14 (the designer sets it with the page).
  int fLookupType = 11;
  int OffsetX() const { return fOffsetX; }

protected:
  std::string DoGetHint(int aIndex) override;
  void DoDrawCaption(QPainter& aPainter, int aIndex, const QRect& aRect) override;
  void DoDrawGlyphs(QPainter& aPainter, int aIndex, bool aSelected, const QRect& aRect) override;
  void DoFetchItem(int aIndex) override;
  bool DoKeyMatch(int aIndex, char32_t aChar) override;

  int fOffsetX = 0;
  TGlyphClassReferenceList* fGlyphClassRef1 = nullptr;
  TGlyphClassReferenceList* fGlyphClassRef2 = nullptr;
  bool fRightToLeft = false;

private:
  std::string InputText() const;
  std::string OutputText(bool aForHint) const;
  // How many classes of each side the kind draws.
  int DrawnInputs() const;
  int DrawnOutputs() const;
  // Draws the class's primary glyph at the pen and moves the pen.
  void DrawClassAtPen(QPainter& aPainter, TGlyphClass* aClass, int& aPen);
  void DrawArrow(QPainter& aPainter, int aPen, bool aRight);
};

}  // namespace vf
