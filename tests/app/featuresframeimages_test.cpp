// The designer's features frame with the shell's images: the main window
// gives the tree its node images (180 to 196 of the 16-pixel list) and the
// frame its action images by name. The frame on DejaVu Sans is grabbed to
// VF_GRAB_DIR when it is set.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/imagelists.h"
#include "app/mainwindow.h"
#include "font/fontcontainer.h"
#include "layout/opentypefeatureset.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/designer/tree/featuresettree.h"
#include "ui/designer/tree/featuresframe.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

TEST(FeaturesFrameImages, TheShellGivesTheTreeAndTheFrameTheirImages) {
  test::TScratch home{"featuresframe-home"};
  test::UseQuietShellHome(home.fPath);
  const auto saved = MainFormPositionRoutines();
  MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
  auto window = std::make_unique<TMainFormVellumforge>();
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  TOpenTypeFeatureSet& set = manager.FontContainer().GetFeatureSet();
  set.UpdateReferenceCounters();
  {
    TFeaturesFrame frame;
    frame.resize(380, 520);
    frame.show();
    frame.Rebuild(&set, true, false);
    frame.fTree->SelectFirstLookup();
    EXPECT_FALSE(frame.acNewItem->icon().isNull());
    EXPECT_FALSE(frame.acDelete->icon().isNull());
    TFeatureTreeNode* lookup = frame.fTree->FocusedNode();
    ASSERT_NE(lookup, nullptr);
    const QModelIndex index = frame.fTree->Model().IndexOf(lookup);
    const QIcon icon = frame.fTree->Model().data(index, Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.cacheKey(), dm().ilIcons16.Icon(lookup->Data()->GetIcon()).cacheKey());
    const char* folder = std::getenv("VF_GRAB_DIR");
    if (folder && *folder) frame.grab().save(QString::fromStdString(std::string(folder) + "/designer_features_shell.png"));
  }
  window->close();
  window.reset();
  MainFormPositionRoutines() = saved;
  // Without a main window the tree has no images.
  EXPECT_TRUE(TVirtualKerningFeatureTree::NodeIcon(180).isNull());
}

}  // namespace
}  // namespace vf
