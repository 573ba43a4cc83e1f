/*
 * Checks two services used by the glyph editor: switching a widget tree on or off, and the module
 * object that holds the indicator images. The module is reached through a static Instance() yet
 * owned by a parent QObject, so each module test builds its own owner, and the module goes when
 * that owner does. Widgets and images need a running QApplication only in the first test, which
 * asks for one through a shared helper.
 */
#include "ui/glyphedit/glypheditservices.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace vf {
namespace {

// Reuses the application if one exists, since Qt allows a single instance. QApplication keeps
// references to argc and argv, so both are static and outlive this call.
QApplication& Application() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_ui_glyphedit";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

TEST(EnableControlTree, TheControlAndEverythingInsideItFollow) {
  Application();
  QWidget panel;
  auto* group = new QGroupBox(&panel);
  auto* edit = new QLineEdit(group);
  auto* button = new QPushButton(&panel);
  edit->setEnabled(false);  // switched off on its own
  EnableControlTree(&panel, false);
  for (QWidget* w : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(group), static_cast<QWidget*>(edit),
                     static_cast<QWidget*>(button)})
    EXPECT_FALSE(w->isEnabled());
  // Qt reports a widget as disabled while an ancestor is, whatever its own flag says.
  EnableControlTree(group, true);
  EXPECT_FALSE(group->isEnabled());  // its parent is still off
  EnableControlTree(&panel, true);
  for (QWidget* w : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(group), static_cast<QWidget*>(edit),
                     static_cast<QWidget*>(button)})
    EXPECT_TRUE(w->isEnabled());
  // A null control must be accepted; returning from the call is the whole check.
  EnableControlTree(nullptr, false);
}

TEST(DrawingModule, ItLivesAsLongAsItsOwner) {
  EXPECT_EQ(TDMFMX::Instance(), nullptr);
  auto owner = std::make_unique<QObject>();
  auto* module = new TDMFMX(owner.get());
  EXPECT_EQ(TDMFMX::Instance(), module);
  EXPECT_EQ(module->parent(), owner.get());
  owner.reset();
  EXPECT_EQ(TDMFMX::Instance(), nullptr);
}

// Each marked index paints something, unmarked ones stay transparent, and the
// selected form of a mark differs from its plain form.
TEST(DrawingModule, ItHoldsOnePaintedImagePerIndicator) {
  auto owner = std::make_unique<QObject>();
  auto* module = new TDMFMX(owner.get());
  ASSERT_EQ(module->ilIndicators.size(), std::size_t(kIndicatorImageCount));
  auto painted = [&](int aIndex) {
    const QImage& image = module->ilIndicators[std::size_t(aIndex)];
    EXPECT_EQ(image.size(), QSize(kIndicatorImageSize, kIndicatorImageSize));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) != 0) ++count;
    return count;
  };
  for (int k = 0; k < kIndicatorImageCount; ++k) {
    // Indexes 12, 13 and 14 are the unmarked ones.
    const bool marked = k <= 11 || k >= 15;
    if (marked)
      EXPECT_GT(painted(k), 0) << "indicator " << k;
    else
      EXPECT_EQ(painted(k), 0) << "indicator " << k;
  }
  // Each plain form is followed directly by its selected form, so 6 is compared with 7.
  for (int plain : {0, 6, 8, 10})
    EXPECT_NE(module->ilIndicators[std::size_t(plain)],
              module->ilIndicators[std::size_t(plain + 1)])
        << "indicator " << plain;
}

}  // namespace
}  // namespace vf
