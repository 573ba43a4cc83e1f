// TSelectCompositeGlyphMemberForm: the glyph chooser, wherever the user
// picks glyphs (composite and colour-glyph members, class members, glyphs
// for automatic metrics and for the text tool). It shows the font's glyphs
// in the overview's glyph list, narrowed by a name filter, a tag and an
// anchor class side; glyphs the caller hides are never offered. The list's
// zoom and captions and the window's placement are kept across uses.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/opencontours.h"
#include "foundation/ui/baseform.h"
#include "ui/overview/glyphlistview.h"

namespace vf {

class TBaseLayer;
class TBaseLayerInstance;
class TFontContainer;
class TGlyphContainer;
class TSelectedGlyphList;
struct TCompositeMemberRequest;

inline constexpr const char* kSelectCompositePositionKey =
    "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Select Composite";

// The chooser's glyph list, which offers one glyph or several.
class TChooserGlyphListView : public TGlyphListView {
  Q_OBJECT
public:
  using TGlyphListView::TGlyphListView;
  bool MultiSelect() const { return fMultiSelect; }
  void SetMultiSelect(bool aValue) { fMultiSelect = aValue; }
};

class TSelectCompositeGlyphMemberForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TSelectCompositeGlyphMemberForm(QWidget* aOwner = nullptr);
  // Stores the window's placement.
  ~TSelectCompositeGlyphMemberForm() override;

  // Set by the controller before Initialize.
  TFontContainer* fFontContainer = nullptr;
  TBaseLayer* fLayer = nullptr;
  TOpenContours fOpenContours = TOpenContours::ocClose;
  TGlyphMemberFormStyle fStyle = TGlyphMemberFormStyle::gmfsCompositeMemberMultiple;
  // Glyphs never offered.
  std::vector<TGlyphContainer*> fHiddenGlyphs;

  void Initialize();
  void Finalize() {}
  // The selected glyphs, in the list's order.
  void GetMultiGlyphSelection(TSelectedGlyphList& aGlyphs) const;
  // The same as glyph indexes.
  std::vector<int32_t> SelectedGlyphIndexes() const;
  // Runs the query again for the filters as they stand.
  void RunQuery();
  int HelpContext() const;
  // The caption of each style.
  static const char* StyleCaption(TGlyphMemberFormStyle aStyle);

  TChooserGlyphListView* fGlyphListView;
  QLineEdit* edFilter;
  QComboBox* cbTagFilter;
  QComboBox* cbAnchorFilter;
  QMenu* pmCaption;
  QAction* miCaptionGlyphName;
  QAction* miCaptionGlyphIndex;
  QAction* miCaptionCodePoints;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

protected:
  void showEvent(QShowEvent* aEvent) override;

private:
  void ApplyListSettings();
  void SetCaptionType(TGlyphCaptionType aType);
  std::unique_ptr<TBaseLayerInstance> fLayerInstance;
  bool fPositionRestored = false;
};

// The chooser owned by aOwner for the request; true on OK with the chosen
// glyph indexes in aChosen.
bool ShowSelectCompositeGlyphMemberDialog(QWidget* aOwner, const TCompositeMemberRequest& aRequest,
                                          std::vector<int32_t>& aChosen);

}  // namespace vf
