/*
 * Checks how translatable texts are collected from tool buttons, dock panels and item views, and
 * how translations are written back. Each test builds live Qt widgets, reads them through
 * TLocalizationHandlers::Collect and changes them through Apply, then looks at the widget or its
 * model. The fixture registers the extended handlers before each test, and its helpers wrap
 * collecting and build the items to apply.
 */
#include "app/languageextended.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "shelltest.h"

namespace vf {
namespace {

using P = TItemPropertyType;

class LanguageExtendedTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    RegisterExtendedLocalizationHandlers();
    RegisterExtendedLocalizationHandlers();  // once only
  }
  static TLocalizationProperties Collect(QObject* aComponent) {
    TLocalizationProperties found;
    // A fatal assertion is not possible in a function that returns a value, so a failed collect is
    // recorded and whatever was found is still returned.
    EXPECT_TRUE(TLocalizationHandlers::Collect(aComponent, found));
    return found;
  }
  // Only what was passed is marked available: nullptr or an empty column list means no translation
  // for that property, while "" would count as one.
  static TDetailedTranslationItem Translation(const char* aText, const char* aHint,
                                              std::vector<std::string> aColumns = {}) {
    TDetailedTranslationItem item;
    if (aText) {
      item.fText = aText;
      item.fAvailableProperties.Include(P::Text);
    }
    if (aHint) {
      item.fHint = aHint;
      item.fAvailableProperties.Include(P::Hint);
    }
    if (!aColumns.empty()) {
      item.fColumns = std::move(aColumns);
      item.fAvailableProperties.Include(P::Columns);
    }
    return item;
  }
};

TEST_F(LanguageExtendedTest, ToolbarItems) {
  QToolBar bar;
  // A separator yields no texts.
  QAction* separator = bar.addSeparator();
  EXPECT_TRUE(Collect(separator).fFound.Empty());
  auto* dash = new QToolButton(&bar);
  dash->setText("-");
  bar.addWidget(dash);
  EXPECT_TRUE(Collect(dash).fFound.Empty());
  // A button of its own: caption and hint.
  auto* own = new QToolButton(&bar);
  own->setText("Kerning");
  own->setToolTip("Show the kerning pairs");
  bar.addWidget(own);
  TLocalizationProperties found = Collect(own);
  EXPECT_EQ(found.fText, "Kerning");
  EXPECT_EQ(found.fHint, "Show the kerning pairs");
  // The missing size shows that the toolbar handler answered, not the standard one used for the
  // loose button at the end.
  EXPECT_FALSE(found.Has(P::Size));
  // A button showing an action: only a hint of its own.
  QAction action("Metrics");
  action.setToolTip("Metrics of the glyph");
  auto* linked = new QToolButton(&bar);
  linked->setDefaultAction(&action);
  bar.addWidget(linked);
  // setDefaultAction copies the action's text and tooltip to the button, so texts equal to the
  // action's are not collected as its own.
  EXPECT_TRUE(Collect(linked).fFound.Empty());
  linked->setToolTip("Edit the side bearings");
  found = Collect(linked);
  EXPECT_FALSE(found.Has(P::Text));
  EXPECT_EQ(found.fHint, "Edit the side bearings");
  ASSERT_TRUE(TLocalizationHandlers::Apply(own, Translation("Unterschneidung", "Zeigt die Paare")));
  EXPECT_EQ(own->text(), "Unterschneidung");
  EXPECT_EQ(own->toolTip(), "Zeigt die Paare");
  // A button elsewhere stays with the standard handler, which records its size.
  QWidget window;
  QToolButton& loose = *new QToolButton(&window);
  loose.setText("Loose");
  EXPECT_TRUE(Collect(&loose).Has(P::Size));
}

TEST_F(LanguageExtendedTest, DockPanels) {
  QMainWindow window;
  auto* dock = new QDockWidget("Preview", &window);
  dock->setToolTip("The text in the current font");
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  TLocalizationProperties found = Collect(dock);
  EXPECT_EQ(found.fText, "Preview");
  EXPECT_EQ(found.fHint, "The text in the current font");
  // The item carries no hint, so the tooltip has to survive the new title.
  ASSERT_TRUE(TLocalizationHandlers::Apply(dock, Translation("Vorschau", nullptr)));
  EXPECT_EQ(dock->windowTitle(), "Vorschau");
  EXPECT_EQ(dock->toolTip(), "The text in the current font");
  dock->setFloating(true);  // a floating panel is still a panel, not a window
  EXPECT_EQ(Collect(dock).fText, "Vorschau");
}

TEST_F(LanguageExtendedTest, TreeAndTableViewColumns) {
  // Declared before the window, so it outlives the views, which the window deletes as its
  // children.
  QStandardItemModel model(1, 2);
  model.setHorizontalHeaderLabels({"Name", "Unicode"});
  QWidget window;  // views of a window, not windows themselves
  QTreeView& tree = *new QTreeView(&window);
  tree.setModel(&model);
  tree.setToolTip("Glyphs");
  TLocalizationProperties found = Collect(&tree);
  EXPECT_EQ(found.fHint, "Glyphs");
  EXPECT_EQ(found.fColumns, (std::vector<std::string>{"Name", "Unicode"}));

  // Three column texts for two columns change no column.
  ASSERT_TRUE(TLocalizationHandlers::Apply(&tree, Translation(nullptr, "Glyphen", {"A", "B", "C"})));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Unicode");
  // The surplus column text blocks only the columns; the hint of the same item is still applied.
  EXPECT_EQ(tree.toolTip(), "Glyphen");
  // Fewer texts than columns are accepted: one text renames column 0 and column 1 keeps its label.
  ASSERT_TRUE(TLocalizationHandlers::Apply(&tree, Translation(nullptr, nullptr, {"Glyphname"})));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Glyphname");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Unicode");

  // A hidden header contributes only the hint and takes no column texts.
  tree.setHeaderHidden(true);
  found = Collect(&tree);
  EXPECT_TRUE(found.Has(P::Hint));
  EXPECT_FALSE(found.Has(P::Columns));
  ASSERT_TRUE(TLocalizationHandlers::Apply(&tree, Translation(nullptr, nullptr, {"X", "Y"})));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Glyphname");

  QTableView& table = *new QTableView(&window);
  table.setModel(&model);
  // The table shares the model, so it reads the label that the tree's translation wrote there.
  EXPECT_EQ(Collect(&table).fColumns, (std::vector<std::string>{"Glyphname", "Unicode"}));
}

}  // namespace
}  // namespace vf
