// The shared panel controls: the drop-down widths of the two combo boxes,
// the text left unselected on focus, the corner grip, and the installed-font
// entry order judged by fontconfig's own weights and slants.
#include "ui/glyphedit/panelcontrols.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSizeGrip>
#include <QStyle>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sfnt/installedfonts.h"
#include "support/peers.h"
#include "ui/glyphedit/installedfonttree.h"

#include "panelharness.h"

namespace vf {
namespace {

// Sets up the controls with fixed sizes, resolutions and focus changes and reads back the geometry
// and selection that follow. The font test works without controls: it sorts the same faces once by
// fontconfig's data and once by CompareInstalledFonts, then compares the two lists of files.
TEST(PanelControls, DropDownWidthsFollowDroppedWidthScaledToThePPIButNeverNarrowerThanTheBox) {
  test::PanelTestApplication();
  TSpTBXComboBoxEx toolbarCombo;
  toolbarCombo.addItems({"Preview text", "A longer preview text"});
  toolbarCombo.resize(100, 24);
  toolbarCombo.SetDroppedWidth(150);
  toolbarCombo.SetCurrentPPI(144);
  // 150 is meant for 96 PPI, so at 144 it becomes 150 * 144 / 96 = 225. A box 300 wide is wider
  // than that and wins.
  EXPECT_EQ(toolbarCombo.DropDownWidth(), 225);
  toolbarCombo.resize(300, 24);
  EXPECT_EQ(toolbarCombo.DropDownWidth(), 300);
  toolbarCombo.resize(100, 24);
  toolbarCombo.show();
  toolbarCombo.showPopup();
  // The popup's window may add a frame round the list, so it may be wider but not narrower.
  EXPECT_GE(toolbarCombo.view()->window()->width(), 225);
  toolbarCombo.hidePopup();

  TComboBoxAdv searchCombo;
  EXPECT_EQ(searchCombo.DropDownWidth(), 0);  // the usual width
  searchCombo.SetDroppedWidth(150);
  // No PPI was set here, so 150 stays as it is, and the room for a scroll bar is added.
  EXPECT_EQ(searchCombo.DropDownWidth(), 150 + searchCombo.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST(PanelControls, AComboTakingTheFocusLeavesItsTextUnselectedAndTheGripSitsInTheCorner) {
  test::PanelTestApplication();
  QWidget window;
  auto* combo = new TComboBoxAdv(&window);
  combo->setEditable(true);
  combo->setEditText("search text");
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  window.show();
  // Another field takes the focus first, so that the combo box really gains it afterwards. Tab is
  // used as the reason because a line edit normally selects all its text then.
  other->setFocus();
  QApplication::processEvents();
  combo->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(combo->hasFocus());
  EXPECT_FALSE(combo->lineEdit()->hasSelectedText());

  TSizeGripPanel panel;
  panel.resize(200, 120);
  panel.show();
  QApplication::processEvents();
  // The grip is a child of the panel, so its geometry and the panel's rect share the same
  // coordinates.
  EXPECT_EQ(panel.Grip()->geometry().bottomRight(), panel.rect().bottomRight());
}

TEST(PanelControls, InstalledFontsSortByFamilyWeightAndUprightFirstAsFontconfigOrdersThem) {
  test::PanelTestApplication();
  std::vector<test::TFontconfigFace> faces;
  for (const test::TFontconfigFace& face : test::FontconfigFaces()) {
    const std::string name = std::filesystem::path(face.File).filename().string();
    if (face.File.find("/liberation2/") != std::string::npos ||
        ((name.rfind("DejaVuSerif", 0) == 0 || name.rfind("DejaVuSansMono", 0) == 0) &&
         name.find("Condensed") == std::string::npos))
      faces.push_back(face);
  }
  if (faces.size() < 8) GTEST_SKIP() << "fonts-liberation2 and fonts-dejavu-core are needed";
  std::vector<test::TFontconfigFace> expected = faces;
  // std::sort does not keep the order of equal elements, so the chosen faces have to differ in
  // family, weight or slope.
  std::sort(expected.begin(), expected.end(), [](const test::TFontconfigFace& a, const test::TFontconfigFace& b) {
    // Fontconfig's weights are on another scale than 400 and 700, but only their order matters.
    // Any slant counts as true, and false sorts first, which puts upright faces ahead.
    return std::make_tuple(QString::fromStdString(a.Family).toCaseFolded(), a.Weight, a.Slant != 0) <
           std::make_tuple(QString::fromStdString(b.Family).toCaseFolded(), b.Weight, b.Slant != 0);
  });
  std::vector<std::unique_ptr<TFontItem>> items;
  for (const test::TFontconfigFace& face : faces) {
    TRegistryFontFileItem reader(face.File);
    reader.ProcessFiles();
    ASSERT_EQ(reader.Count(), 1) << face.File << reader.ErrorText();
    auto item = std::make_unique<TFontItem>();
    item->Assign(reader.Get(0));
    item->FileName = face.File;
    items.push_back(std::move(item));
  }
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return CompareInstalledFonts(*a, *b, TInstalledFontColumn::ifcFamily) < 0;
  });
  std::vector<std::string> ours, theirs;
  for (const auto& item : items) ours.push_back(item->FileName);
  for (const auto& face : expected) theirs.push_back(face.File);
  // Comparing whole paths shows in a failure which face is out of place.
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace vf
