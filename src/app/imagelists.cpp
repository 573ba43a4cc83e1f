/*
 * Builds the program's icons and glyph editor marks once and hands them out by index at several
 * pixel sizes. The position in a name table is an icon's identity: the theme map, the painting of
 * the marks and the image lists all use the same number. MakeIcons and MakeIndicators fill two
 * vectors that Tdm holds, and its TImageList members are views on them that differ in size. Icons
 * without a theme entry are painted on demand by the engines, so no bitmap is stored for them
 * here.
 */
#include "app/imagelists.h"

#include "ui/glyphedit/glypheditservices.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

#include <array>
#include <map>

#include "foundation/exceptions.h"

namespace vf {

namespace {

// The icons in their fixed order; an empty name is a blank entry.
const std::array<const char*, kIconCount> kIconNames = {
    "Font-New", "Font-Open-Installed", "Open", "Save", "Font-Export", "Save-All", "Close", "Print",
    "Print-View", "Search", "Cut", "Copy", "Paste", "Undo", "Redo", "Repeat", "Delete-Red", "Clear",
    "Settings", "Change-Case", "Clear", "Help", "About", "Internet", "Internet-View", "Back-Clear",
    "Forward-Clear", "Color and Thickness", "Script-Edit", "Script-Tick", "Script-Play", "Logo-QS-2",
    "Document-PDF", "Align-Left", "Align-Center", "Align-Right", "Measure", "Anchor-Edit", "Bold", "Italic",
    "Underline", "Strikeout", "Zoom-In 2", "Zoom-Out 2", "Object-Bring To Front", "Object-Send To Back",
    "Font-Validation-2", "Anchor-Manager", "Key-Primary", "Function", "Validation-Show-Information",
    "Rotate-Left", "Rotate-Right", "Marquee-Rectangular", "Same Size-Both", "List-Warnings",
    "Gridlines-Both", "Flip-Vertical", "Flip-Horizontal", "Execute", "Window-Cascade",
    "Window-Tile-Vertical", "Window-Arrange-All", "Image-Add", "Unlink", "Align-Top", "Align-Middle",
    "Align-Bottom", "Align-Left", "Align-Center", "Align-Right", "Distribute-Vertically",
    "Distribute-Horizontally", "Object-Bring To Front", "Object-Send To Back", "Object-Bring Forward",
    "Object-Send Backward", "Gridlines-Snap-To", "Guidelines-Lock-2", "Contrast", "Classes-Break",
    "Font-Test-Windows-5", "PC-Publish", "View-Fit-To-Selection", "Contour-Insert-3", "Font-Add-Glyph",
    "Link", "Gridlines-Horizontal", "Guidelines-Snap-To", "Gridlines-Vertical", "Mode-Contour-2",
    "Mode-Point-2", "Pan", "Selection-Lasso", "Path-Unite", "Path-Intersect", "Path-Exclude",
    "Points-Show-Connection", "Points-Show-First-Last", "Subtotal", "Settings", "Gridlines-Both",
    "Metrics-Lock-2", "Font-Add-Character", "Points-Insert", "Label_Edit", "Label-Green", "Font-Transform-3",
    "Macro-Edit", "Kern-Auto", "Macro-Details", "Macro-Play", "Slice", "Validation-Add-On-Curve_Extremes",
    "Validation-Remove-Redundant-Points", "Validation-Remove-Marginal", "Validation-Show-Warning-Points",
    "Validation-Remove-Duplicates", "Validation-Show-Intersecting", "Keyboard-2", "Save-Details",
    "Contour-Change-Direction", "Font-Add-Glyph-Member", "Validation-Correct-Contour-Directions-1",
    "Refresh", "Shape-Rectangle", "Shape-Oval", "Font", "Validation-Fix-Duplicate-Knots", "Logo-Faceyard",
    "Sort-A-to-Z", "Outlines-Freedraw", "Group", "Sort", "Label-Green", "Label-Options", "Logo-Unicode",
    "Script-Edit", "Font-Test-WOFF-5", "Font-Settings-2", "Font-Information", "Plus", "Minus",
    "Arrow-Up-Blue", "Arrow-Down-Blue", "Flood Fill", "Image-View", "Glyph-Color-Mode-5", "Format Painter",
    "HTML-Anchor", "Anchor-Lock", "Search", "Search-Next", "Search-Previous", "Replace", "Events-Details",
    "Replace-Input", "Link", "Warning", "Compress", "Folder-Closed", "Font", "Information", "Logo-Unicode-2",
    "Search", "Music", "Flag-Purple", "Flag-Red", "Flag-Blue", "Flag-Green", "Flag-Orange",
    "Glyph-Type-Auto", "Glyph-Type-Unassigned", "Glyph-Type-Simple", "Glyph-Type-Ligature",
    "Glyph-Type-Mark", "Glyph-Type-Component", "Color and Thickness", "Glyph-Color-Member", "Macro-View",
    "Script", "Script-Details", "Field", "OpenType-Lookup", "OpenType-Single-Positioning-3",
    "OpenType-Pair-Positioning", "OpenType-Lookup-Mark-to-Base", "OpenType-Lookup-Mark-to-Mark",
    "OpenType-Lookup-Mark-to-Ligature", "OpenType-Lookup-Cursive", "OpenType-Lookup-GPOS-Chained",
    "OpenType-Lookup-GSUB-S", "OpenType-Lookup-GSUB-M", "OpenType-Lookup-GSUB-A", "OpenType-Lookup-GSUB-L",
    "OpenType-Lookup-GSUB-Chained", "Structure", "Header", "Version-Label", "", "", "", "", "", "", "", "",
    "", "Font-Modified", "", "", "mm-Stop", "mm-Pause", "mm-First", "mm-Rewind", "mm-Back", "mm-Forward",
    "mm-Fast Forward", "mm-Last", "", "Field", "Method", "Extension Method", "Method-Private",
    "Extension Method-Private", "Share", "Warn", "Lock", "Rulers", "Scroll-Window", "Text Tool", "Wizard",
    "Arrow-Right-Blue-3", "Arrow-Down-Blue-3", "Cloud", "Indicator-Anchor", "Shear", "Rotate-Counter",
    "Column-Width", "Column-Height",
};

// The position is also the number handed to PaintIndicator, so reordering the names changes which
// mark is drawn under a name.
const std::array<const char*, kIndicatorCount> kIndicatorNames = {
    "Indicator-Anchor", "Indicator-Anchor-Selected", "Indicator-Point-Issue", "Indicator-Point-Warning",
    "Indicator-Point-First", "Indicator-Point-Last", "Indicator-Point-On-Curve",
    "Indicator-Point-On-Curve-Selected", "Indicator-Point-Off-Curve", "Indicator-Point-Off-Curve-Selected",
    "Indicator-Point-Smotth", "Indicator-Point-Smooth-Selected", "", "", "",
    "Indicator-Metrics-Movable-Horizontal", "Indicator-Metrics-Movable-Vertical", "Indicator-Metrics-Lock",
    "Indicator-Metrics-Linked",
};

// Icons that stand for standard actions take the desktop theme's icon of
// that meaning; the listed ones have our own drawing as the fallback.
const std::map<int, const char*>& ThemeNames() {
  // The keys are positions in kIconNames, so a name inserted or removed there shifts every later
  // key. Entries are matched by position and not by name: 9, 151 and 164 are all "Search" and each
  // needs its own line, while the second "Align-Left" has none and gets a tile.
  static const std::map<int, const char*> names = {
      {0, "document-new"}, {2, "document-open"}, {3, "document-save"}, {6, "window-close"},
      {7, "document-print"}, {8, "document-print-preview"}, {9, "edit-find"}, {10, "edit-cut"},
      {11, "edit-copy"}, {12, "edit-paste"}, {13, "edit-undo"}, {14, "edit-redo"}, {16, "edit-delete"},
      {17, "edit-clear"}, {18, "preferences-system"}, {21, "help-contents"}, {22, "help-about"},
      {33, "format-justify-left"}, {34, "format-justify-center"}, {35, "format-justify-right"},
      {38, "format-text-bold"}, {39, "format-text-italic"}, {40, "format-text-underline"},
      {41, "format-text-strikethrough"}, {42, "zoom-in"}, {43, "zoom-out"}, {51, "object-rotate-left"},
      {52, "object-rotate-right"}, {57, "object-flip-vertical"}, {58, "object-flip-horizontal"},
      {124, "view-refresh"}, {130, "view-sort-ascending"}, {141, "list-add"}, {142, "list-remove"},
      {143, "go-up"}, {144, "go-down"}, {151, "edit-find"}, {154, "edit-find-replace"}, {158, "dialog-warning"},
      {160, "folder"}, {162, "dialog-information"}, {164, "edit-find"}, {211, "media-playback-stop"},
      {212, "media-playback-pause"}, {213, "go-first"}, {214, "media-seek-backward"}, {215, "go-previous"},
      {216, "go-next"}, {217, "media-seek-forward"}, {218, "go-last"},
  };
  return names;
}

bool HasOwnDrawing(const QString& aThemeName) {
  // The ":/" prefix reads from the resources built into the program, not from the disk.
  return QFile::exists(QStringLiteral(":/icons/%1.svg").arg(aThemeName));
}

// The base of our painted icons: renders at the requested device size and
// derives the disabled look from the style (grey and blended).
class TPaintedIconEngine : public QIconEngine {
public:
  // Subclasses supply only paint; the size, the transparency and the disabled look are dealt with
  // here.
  QPixmap pixmap(const QSize& aSize, QIcon::Mode aMode, QIcon::State aState) override {
    QImage image(aSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is painted with
    // transparency.
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      // The mode passed on is Normal whatever was asked for, because the style alters the finished
      // picture below. This is why the engines can ignore their mode argument.
      paint(&p, QRect(QPoint(0, 0), aSize), QIcon::Normal, aState);
    }
    QPixmap pm = QPixmap::fromImage(image);
    // The style belongs to the application object, so without one the normal picture is returned
    // for every mode.
    if (aMode != QIcon::Normal && qApp) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pm = QApplication::style()->generatedIconPixmap(aMode, pm, &option);
    }
    return pm;
  }
  QPixmap scaledPixmap(const QSize& aSize, QIcon::Mode aMode, QIcon::State aState, qreal aScale) override {
    // aSize is multiplied by the scale and the ratio is recorded on the result: 24 at scale 2
    // paints 48 pixels that still cover 24 logical ones, so the drawing stays sharp.
    QPixmap pm = pixmap(aSize * aScale, aMode, aState);
    pm.setDevicePixelRatio(aScale);
    return pm;
  }
};

// A plain tile with the initials of the icon's name, in a colour of its own.
class TTileIconEngine : public TPaintedIconEngine {
public:
  explicit TTileIconEngine(QString aName) : fName(std::move(aName)) {
    // The name is cut at hyphens, spaces and underscores, and the first two usable words give the
    // initials: "Zoom-In 2" becomes "ZI" and "Bold" becomes "B". Skipping empty parts guarantees
    // that each word has a first character.
    const QStringList words = fName.split(QRegularExpression("[- _]"), Qt::SkipEmptyParts);
    for (const QString& w : words)
      if (fInitials.size() < 2 && w.at(0).isLetterOrNumber()) fInitials += w.at(0).toUpper();
    // The hue comes from the name alone, so entries that share a name look the same. The remainder
    // keeps it within 0 to 359, the range QColor accepts.
    fHue = static_cast<int>(qHash(fName) % 360);
  }
  // QIcon asks for a copy when it detaches and takes ownership of it; the initials and hue are
  // worked out again from the name.
  QIconEngine* clone() const override { return new TTileIconEngine(fName); }
  void paint(QPainter* p, const QRect& r, QIcon::Mode, QIcon::State) override {
    p->setRenderHint(QPainter::Antialiasing);
    // All measures are fractions of the width, so the tile keeps its look at each size. The
    // outline is never thinner than 1: it is 1 pixel at 16 and 3 at 48.
    const qreal s = r.width();
    const QRectF tile = QRectF(r).adjusted(s * 0.06, s * 0.06, -s * 0.06, -s * 0.06);
    p->setPen(QPen(QColor::fromHsv(fHue, 150, 150), std::max(1.0, s / 16.0)));
    p->setBrush(QColor::fromHsv(fHue, 60, 245));
    p->drawRoundedRect(tile, s * 0.18, s * 0.18);
    QFont font = QApplication::font();
    // A single letter has room to be larger. At 16 pixels two initials get a 6 pixel font and one
    // gets 8, and the lower limit of 4 keeps the size valid for tiny icons.
    font.setPixelSize(std::max(4, static_cast<int>(s * (fInitials.size() > 1 ? 0.42 : 0.55))));
    font.setBold(true);
    p->setFont(font);
    p->setPen(QColor::fromHsv(fHue, 200, 90));
    p->drawText(tile, Qt::AlignCenter, fInitials);
  }

private:
  QString fName;
  QString fInitials;
  int fHue = 0;
};

// The point, anchor and metrics marks of the glyph editor.
class TIndicatorEngine : public TPaintedIconEngine {
public:
  explicit TIndicatorEngine(int aIndex) : fIndex(aIndex) {}
  QIconEngine* clone() const override { return new TIndicatorEngine(fIndex); }
  void paint(QPainter* p, const QRect& r, QIcon::Mode, QIcon::State) override { PaintIndicator(*p, r, fIndex); }

private:
  int fIndex;
};

// Chooses the source of each icon: the desktop theme first, then the program's own drawing for
// that theme name, then the lettered tile. Positions outside the theme map go straight to the
// tile.
std::vector<QIcon> MakeIcons() {
  std::vector<QIcon> icons(kIconCount);
  const auto& themed = ThemeNames();
  for (int k = 0; k < kIconCount; ++k) {
    const QString name = QString::fromUtf8(kIconNames[k]);
    // A blank entry keeps its null icon instead of being left out, so the positions after it don't
    // move.
    if (name.isEmpty()) continue;
    // QIcon takes ownership of the engine it is given, so nothing here deletes it.
    QIcon fallback(new TTileIconEngine(name));
    auto it = themed.find(k);
    if (it != themed.end()) {
      const QString theme = QString::fromLatin1(it->second);
      // The tile is replaced before fromTheme is called, because that call takes the fallback as
      // it is at that moment.
      if (HasOwnDrawing(theme)) fallback = QIcon(QStringLiteral(":/icons/%1.svg").arg(theme));
      icons[k] = QIcon::fromTheme(theme, fallback);
    } else {
      icons[k] = fallback;
    }
  }
  return icons;
}

// As with the icons, blank names leave a null icon that holds its place.
std::vector<QIcon> MakeIndicators() {
  std::vector<QIcon> icons(kIndicatorCount);
  for (int k = 0; k < kIndicatorCount; ++k)
    if (*kIndicatorNames[k]) icons[k] = QIcon(new TIndicatorEngine(k));
  return icons;
}

}  // namespace

// The list owns neither the icons nor the names. Both must outlive it, and the name array must
// have at least as many entries as the vector, since the bounds check looks only at the vector.
TImageList::TImageList(int aSize, const std::vector<QIcon>* aIcons, const char* const* aNames)
    : fSize(aSize), fIcons(aIcons), fNames(aNames) {}

int TImageList::Count() const { return static_cast<int>(fIcons->size()); }

// Valid indexes run from 0 to Count() - 1; anything else throws EListError, so callers can index
// without a test of their own.
void TImageList::CheckIndex(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) throw EListError("List index out of bounds (" + std::to_string(aIndex) + ")");
}

// The reference points into the shared vector and stays valid only while that vector is neither
// changed nor destroyed.
const QIcon& TImageList::Icon(int aIndex) const {
  CheckIndex(aIndex);
  return (*fIcons)[aIndex];
}

std::string TImageList::Name(int aIndex) const {
  CheckIndex(aIndex);
  return fNames[aIndex];
}

// Gives a pixmap of the list's size for use where a QIcon can't be taken. A blank entry gives a
// null pixmap, while an index out of range throws.
QPixmap TImageList::Image(int aIndex, bool aEnabled) const {
  const QIcon& icon = Icon(aIndex);
  if (icon.isNull()) return {};
  // A ratio of 1.0 is asked for so that fSize counts real pixels, whatever the screen's scaling
  // is.
  QPixmap pm = icon.pixmap(QSize(fSize, fSize), 1.0, aEnabled ? QIcon::Normal : QIcon::Disabled);
  // A theme icon can come back smaller than requested, as QIcon doesn't enlarge bitmaps, so it is
  // scaled here. The aspect ratio is kept, so a picture that isn't square still ends up short on
  // one side.
  if (pm.width() != fSize || pm.height() != fSize)
    pm = pm.scaled(fSize, fSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  pm.setDevicePixelRatio(1.0);
  return pm;
}

// The lists take the addresses of the two vectors, so one set of icons serves all sizes, and
// fIcons and fIndicators must stay in place as long as the lists are used.
Tdm::Tdm()
    : fIcons(MakeIcons()),
      fIndicators(MakeIndicators()),
      ilIcons16(16, &fIcons, kIconNames.data()),
      ilIcons24(24, &fIcons, kIconNames.data()),
      ilIcons32(32, &fIcons, kIconNames.data()),
      ilIcons48(48, &fIcons, kIconNames.data()),
      ilIndicators16(16, &fIndicators, kIndicatorNames.data()),
      ilIndicators24(24, &fIndicators, kIndicatorNames.data()),
      ilIndicators32(32, &fIndicators, kIndicatorNames.data()) {}

// The module is built on the first call, which needs a running QApplication for the theme icons.
// As it is never deleted, no icon is destroyed after the application object at exit.
Tdm& dm() {
  static Tdm* module = new Tdm;  // lives as long as the application's icons
  return *module;
}

// Searches from the start, so the first of several equal names wins: "Search" gives the icon at 9,
// not those at 151 or 164. An unknown name gives a null icon. Which size of list is searched
// doesn't matter, because they all share the same icons.
QIcon IconByName(const std::string& aName) {
  const TImageList& icons = dm().ilIcons24;
  for (int k = 0; k < icons.Count(); ++k)
    if (icons.Name(k) == aName) return icons.Icon(k);
  return {};
}

// Menus get one size less than other places. At 100 percent that is 16 against 24, from 125 it is
// 24 against 32, and from 175 it is 32 against 48. The highest threshold must be tested first,
// since a lower one would match as well.
const TImageList& Tdm::GetScaledIcons(int aScalePercent, bool aForMenus) const {
  if (aScalePercent >= 175) return aForMenus ? ilIcons32 : ilIcons48;
  if (aScalePercent >= 125) return aForMenus ? ilIcons24 : ilIcons32;
  return aForMenus ? ilIcons16 : ilIcons24;
}

// The marks grow later than the icons: 125 percent still gives 16 pixels, 150 gives 24 and 200
// gives 32.
const TImageList& Tdm::GetScaledIndicators(int aScalePercent) const {
  if (aScalePercent >= 200) return ilIndicators32;
  if (aScalePercent >= 150) return ilIndicators24;
  return ilIndicators16;
}

}  // namespace vf
