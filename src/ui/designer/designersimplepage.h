// The simple substitution page of the designer: single, multiple, alternate
// and ligature substitution. Left the item list (one row an item, drawn by
// the substitution painter) with Add and Delete; right the selected item's
// input and output as typed text with their pickers and hints, the glyph
// combos and the glyph picture. Typed text is taken when the box is left:
// names separated by commas or blanks, '"' quoting a name, "@" and a name
// for a class; what the lookup kind cannot take is refused with a hint and
// changes nothing.
#pragma once

#include <string>
#include <vector>

#include "ui/designer/designerpages.h"

namespace vf {

class TGlyphClass;
class TOpenTypeDesignerFrm;

class TDesignerSimplePage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerSimplePage(TActiveGSUBSimpleData& aData, TOpenTypeDesignerFrm& aDesigner, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;

  // The typed text of a box applied (the box was left).
  void edSubInputExit();
  void edSubOutputExit();
  // The new-item dialog; the pickers of the input and output.
  void AddSimpleItem();
  void DeleteSimpleItem();
  void PickSimpleClass(bool aInput, bool aAdd);

  QToolBar* tbSubSingle;
  QAction* acSubSingleAdd;
  QAction* acSubSingleDelete;
  TGlyphListBox* lbSubSingle;
  QLabel* lblSubInput2;
  QLineEdit* edSubInput;
  QToolBar* tbSubInput;
  QAction* acSubSingleInputReplace;
  QAction* acSubSingleInputAdd;
  QLabel* lblSimpleHintInput;
  QLabel* lblSubOutput2;
  QLineEdit* edSubOutput;
  QToolBar* tbSubOutput;
  QAction* acSubSingleOutputReplace;
  QAction* acSubSingleOutputAdd;
  QLabel* lblSimpleHintOutput;
  QLabel* lblSubInput;
  QComboBox* cbSubSingleInput;
  QLabel* lblSubOutput;
  QComboBox* cbSubSingleOutput;

  // A label shown in the refusal colour.
  static bool LabelIsRed(const QLabel* aLabel);

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;

private:
  void RebuildSimpleList();
  void RebuildSimpleOutputCombo();
  void ShowTexts(bool aInput, bool aOutput);
  void ShowHint(QLabel* aHint, QLabel* aLabel, const char* aText, bool aRed);
  void ResetLabelColours();
  void SetLabelRed(QLabel* aLabel, bool aRed);
  void OutputComboChanged(int aIndex);
  // The classes of the names (a glyph's one-glyph class made when missing);
  // false for no names or a name that is neither a glyph nor "@" a class.
  bool ResolveNames(const std::vector<std::string>& aNames, std::vector<TGlyphClass*>& aClasses);
  // The selected item's input (output) becomes the classes.
  void ApplyClasses(bool aInput, const std::vector<TGlyphClass*>& aClasses);
  // aEdit inside the designer's update bracket, closed as changed.
  void Edit(const std::function<void()>& aEdit);

  TActiveGSUBSimpleData& fSimple;
  TOpenTypeDesignerFrm& fDesigner;
};

// The names of typed text: separated by commas or blanks, '"' quoting a
// name (a doubled '"' inside quotes stands for one); empty names dropped.
std::vector<std::string> SplitSimpleNames(const std::string& aText);
// The text of a class list: each class's display name (a single-glyph class
// as its glyph's name, any other as "@" and its name), joined by one blank;
// with aFirstOnly the first class alone.
std::string SimpleClassesText(const TGlyphClassReferenceList& aList, bool aFirstOnly);

}  // namespace vf
