// Every window at the size it opens with, on Noto Sans and Inter's variable
// font, in the light and the dark look and at scale 2 (each in a process of
// its own): the main window with a glyph window, Font Properties and every
// panel shown. Each visible label, button, check box and read-only field
// shows its whole text, or an elided one with the whole text as its tooltip;
// the captions of the glyph canvas keep clear of one another and of the
// canvas edges (where the rulers are); the panels and the welcome dialog fit
// the screen. In the dark look texts, fields, check boxes and the preview
// read at 4.5:1 or better (WCAG's ratio of the colours the widgets paint
// with), and in both looks a disabled toolbar icon stands back from its
// enabled one.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/previewpanel.h"
#include "app/richtextdialogs.h"
#include "app/shellpanels.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/ui/qscpaintbox.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "shelltest.h"
#include "support/peers.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glypheditwindow.h"
#include "ui/glyphedit/glyphrulers.h"
#include "ui/glyphedit/glyphpropertiesframe.h"
#include "ui/glyphedit/variationbox.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/formposition.h"
#include "ui/overview/glyphlistview.h"

namespace vf {
namespace {

// WCAG 2: relative luminance of sRGB and the contrast ratio of two colours.
double WindowFitLuminance(const QColor& aColor) {
  const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(aColor.redF()) + 0.7152 * channel(aColor.greenF()) + 0.0722 * channel(aColor.blueF());
}

double WindowFitContrast(const QColor& a, const QColor& b) {
  const double la = WindowFitLuminance(a), lb = WindowFitLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString WithoutMnemonic(QString aText) {
  aText.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  aText.remove(QLatin1Char('&'));
  aText.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return aText;
}

int WidestLine(const QFontMetrics& aMetrics, const QString& aText) {
  int widest = 0;
  for (const QString& line : aText.split(QLatin1Char('\n'))) widest = std::max(widest, aMetrics.horizontalAdvance(line));
  return widest;
}

std::string WidgetName(const QWidget& aWidget) {
  std::string name = aWidget.metaObject()->className();
  if (!aWidget.objectName().isEmpty()) name += " " + aWidget.objectName().toStdString();
  for (const QWidget* w = aWidget.parentWidget(); w; w = w->parentWidget())
    if (qobject_cast<const QDockWidget*>(w) || w->isWindow()) {
      name += " in " + w->objectName().toStdString();
      break;
    }
  return name;
}

// The room a widget gives its text and the text, or false when it shows none
// that could be cut (pictures, rich or wrapped text, icon-only buttons).
bool TextAndRoom(QWidget& aWidget, QString& aText, int& aRoom) {
  QStyle* style = aWidget.style();
  if (auto* label = qobject_cast<QLabel*>(&aWidget)) {
    if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text())) return false;
    aText = label->buddy() ? WithoutMnemonic(label->text()) : label->text();
    int indent = label->indent();
    if (indent < 0) indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    aRoom = label->contentsRect().width() - 2 * label->margin() - indent;
    return true;
  }
  if (qobject_cast<QCheckBox*>(&aWidget) || qobject_cast<QRadioButton*>(&aWidget)) {
    auto* button = static_cast<QAbstractButton*>(&aWidget);
    if (button->text().isEmpty()) return false;
    aText = WithoutMnemonic(button->text());
    const bool check = qobject_cast<QCheckBox*>(&aWidget) != nullptr;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.iconSize = button->iconSize();
    option.icon = button->icon();
    const QRect contents = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                                 &option, button);
    aRoom = contents.width() - (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
    return true;
  }
  if (auto* push = qobject_cast<QPushButton*>(&aWidget)) {
    if (push->text().isEmpty()) return false;
    aText = WithoutMnemonic(push->text());
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    option.icon = push->icon();
    option.iconSize = push->iconSize();
    const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    aRoom = contents.width() - (push->icon().isNull() ? 0 : push->iconSize().width() + 4) -
            (push->menu() ? style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push) : 0);
    return true;
  }
  if (auto* tool = qobject_cast<QToolButton*>(&aWidget)) {
    if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
        (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()) ||
        qobject_cast<QToolBar*>(tool->parentWidget()) || tool->parentWidget()->inherits("QTabBar"))
      return false;
    aText = WithoutMnemonic(tool->text());
    aRoom = tool->contentsRect().width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, tool) / 2 -
            (tool->icon().isNull() ? 0 : tool->iconSize().width() + 2) -
            (tool->popupMode() == QToolButton::MenuButtonPopup
                 ? style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool)
                 : 0);
    return true;
  }
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(&aWidget)) {
    // Numbers, dates and times show whole beside the arrows.
    if (spin->text().isEmpty()) return false;
    aText = spin->text();
    if (auto* date = qobject_cast<QDateTimeEdit*>(spin); date && date->calendarPopup()) {
      // Drawn as a combo box with the calendar's drop-down arrow.
      QStyleOptionComboBox option;
      option.initFrom(spin);
      option.editable = true;
      option.frame = spin->hasFrame();
      option.subControls = QStyle::SC_All;
      aRoom = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, spin).width() - 4;
      return true;
    }
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.frame = spin->hasFrame();
    option.buttonSymbols = spin->buttonSymbols();
    option.subControls = QStyle::SC_All;
    aRoom = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin).width() - 4;
    return true;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(&aWidget)) {
    // Fields the user cannot scroll through (disabled ones).
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal || edit->isEnabled()) return false;
    if (edit->parentWidget() && (edit->parentWidget()->inherits("QAbstractSpinBox") ||
                                 edit->parentWidget()->inherits("QComboBox")))
      return false;
    aText = edit->text();
    const QMargins margins = edit->textMargins();
    const int frame = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    aRoom = edit->width() - 2 * frame - margins.left() - margins.right() - 4;
    return true;
  }
  return false;
}

bool ShownOnScreen(const QWidget& aWidget) {
  if (!aWidget.isVisible() || aWidget.width() <= 0 || aWidget.height() <= 0) return false;
  return !aWidget.visibleRegion().isEmpty();
}

// "<widget>: <text> needs n, has m" for every shown text that does not fit.
std::vector<std::string> CutTexts(const std::vector<QWidget*>& aWindows) {
  std::vector<std::string> cut;
  std::set<QWidget*> seen;
  for (QWidget* window : aWindows)
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (!seen.insert(widget).second || !ShownOnScreen(*widget)) continue;
      QString text;
      int room = 0;
      if (!TextAndRoom(*widget, text, room)) continue;
      const int needed = WidestLine(widget->fontMetrics(), text);
      if (needed <= room) continue;
      if (text.contains(QChar(0x2026)) && !widget->toolTip().isEmpty()) continue;  // elided, whole in the tooltip
      cut.push_back(WidgetName(*widget) + ": \"" + text.toStdString() + "\" needs " + std::to_string(needed) +
                    ", has " + std::to_string(room));
    }
  return cut;
}

// The dark look: "<widget>: ratio" for each text that reads below 4.5:1.
std::vector<std::string> FaintTexts(const std::vector<QWidget*>& aWindows) {
  std::vector<std::string> faint;
  auto check = [&](QWidget& aWidget, QPalette::ColorRole aText, QPalette::ColorRole aBack) {
    const QPalette palette = aWidget.palette();
    const double ratio = WindowFitContrast(palette.color(QPalette::Active, aText), palette.color(QPalette::Active, aBack));
    if (ratio < 4.5) faint.push_back(WidgetName(aWidget) + ": " + std::to_string(ratio));
  };
  std::set<QWidget*> seen;
  for (QWidget* window : aWindows)
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (!seen.insert(widget).second || !ShownOnScreen(*widget) || !widget->isEnabled()) continue;
      if (qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))
        check(*widget, widget->foregroundRole(), widget->backgroundRole());
      else if (qobject_cast<QLineEdit*>(widget))
        check(*widget, QPalette::Text, QPalette::Base);
    }
  return faint;
}

// The strongest contrast against the window colour along the edge of
// aRect in a grab of aWidget: whether a box or a field's frame shows.
double EdgeContrast(QWidget& aWidget, const QRect& aRect) {
  const QImage image = aWidget.grab().toImage();
  const double ratio = image.devicePixelRatio();
  const QColor window = aWidget.palette().color(QPalette::Window);
  const QRect r(static_cast<int>(aRect.left() * ratio), static_cast<int>(aRect.top() * ratio),
                static_cast<int>(aRect.width() * ratio), static_cast<int>(aRect.height() * ratio));
  double best = 1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const bool edge = y - r.top() < 2 * ratio || r.bottom() - y < 2 * ratio || x - r.left() < 2 * ratio ||
                        r.right() - x < 2 * ratio;
      if (edge && image.rect().contains(x, y)) best = std::max(best, WindowFitContrast(image.pixelColor(x, y), window));
    }
  return best;
}

// How far an icon stands out from the bar behind it: the mean difference of
// luminance, weighted by coverage, over the icon's square.
double IconWeight(const QIcon& aIcon, QIcon::Mode aMode, const QColor& aBack) {
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(aBack);
  {
    // As a tool button draws it: the icon's pixmap for the mode.
    QPainter painter(&image);
    painter.drawPixmap(image.rect(), aIcon.pixmap(image.size(), aMode));
  }
  const double back = WindowFitLuminance(aBack);
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += std::abs(WindowFitLuminance(image.pixelColor(x, y)) - back);
  return sum / (image.width() * image.height());
}

// The offscreen platform with one screen of aWidth × aHeight device pixels,
// through a configuration file in aFolder.
QString WindowFitScreen(const std::string& aFolder, int aWidth, int aHeight) {
  const QString file = QString::fromStdString(aFolder + "/screen.json");
  QFile out(file);
  if (out.open(QIODevice::WriteOnly))
    out.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                             "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                  .arg(aWidth)
                  .arg(aHeight)
                  .toUtf8());
  return QStringLiteral("offscreen:configfile=") + file;
}

class WindowFit : public ::testing::Test {
protected:
  void SetUp() override {
    test::UseQuietShellHome(fHome.fPath);
    AppSettings().Recents().Clear();
    AppSettings().OnStartupShowWelcome = false;
    fSavedRoutines = MainFormPositionRoutines();
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    TMainFormHooks hooks;
    hooks.fMessage = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TMsgDlgBtn::mbNo; };
    TMainFormVellumforge::SetHooks(hooks);
  }
  void TearDown() override {
    if (fWindow) fWindow->close();
    fWindow.reset();
    MainFormPositionRoutines() = fSavedRoutines;
    TMainFormVellumforge::SetHooks({});
    AppSettings().ThemeMode = 1;
    if (fMedia) fMedia->HandleThemes(1);
  }
  void UseLook(const std::string& aLook) {
    fMedia = std::make_unique<TdmMedia>(QDBusConnection(QStringLiteral("none")));
    AppSettings().ThemeMode = aLook == "dark" ? 2 : 1;
    fMedia->HandleThemes(AppSettings().ThemeMode);
  }
  // The window with the font open, a glyph window on "a" and every panel shown.
  void OpenEverything(const std::string& aFont) {
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    fWindow->OpenFontFile(aFont, -1);
    ASSERT_EQ(fWindow->FontPanels().Count(), 1);
    fFrame = fWindow->FontPanels().Items(0)->FrameFont();
    TTrueTypeFontManager& manager = *fFrame->fFontManager;
    TSelectedGlyphList& selection = manager.SelectedGlyphList();
    selection.Clear();
    selection.SetSelected(manager.FontContainer().GlyphIndexByCodepoint(U'a'), true);
    fFrame->SelectionHelper()->ReverseSync();
    fFrame->SelectionHelper()->Restore();
    TGlyphListView& list = fFrame->GlyphListView();
    ASSERT_GT(list.SelectedCount(), 0) << list.ItemCount() << " items";
    ASSERT_TRUE(list.OnKeyAction(list, Qt::Key_Return, Qt::NoModifier));
    ASSERT_EQ(fFrame->GlyphWindows().size(), 1u);
    fGlyph = fFrame->GlyphWindows()[0];
    QTest::qWait(50);
    // The design layout, as the window first opens, fits the work area.
    const QRect area = fWindow->screen()->availableGeometry();
    if (fFirstWindow) {
      // Panels widen to their contents and the window keeps itself on screen
      // from queued events; on a busy machine these can come after the wait.
      (void)QTest::qWaitFor([&] { return area.contains(fWindow->frameGeometry()); }, 2000);
      const QRect frame = fWindow->frameGeometry();
      EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                        << " in " << area.width() << "x" << area.height();
      // The floating Find panel leaves the category tree and the glyph list free.
      QWidget* documents = fWindow->centralWidget();
      const QRect shown(documents->mapToGlobal(QPoint(0, 0)), documents->size());
      QDockWidget* find = fWindow->Panel("dpFind");
      ASSERT_TRUE(find && find->isVisible() && find->isFloating());
      EXPECT_FALSE(find->frameGeometry().intersects(shown));
      EXPECT_TRUE(area.contains(find->frameGeometry()));
    }
    fFirstWindow = false;  // the next window takes the panels from this one's saved layout
    for (QDockWidget* panel : fWindow->Panels())
      if (!panel->isVisible()) fWindow->TogglePanel(panel, true);
    QTest::qWait(100);
    fGlyph->PaintBox().repaint();
    QApplication::processEvents();
  }
  std::vector<QWidget*> Windows() const {
    std::vector<QWidget*> windows{fWindow.get()};
    for (QDockWidget* panel : fWindow->Panels())
      if (panel->isFloating()) windows.push_back(panel);
    return windows;
  }
  void CheckEverything(const std::string& aFontName, const std::string& aLook) {
    SCOPED_TRACE(aFontName + " " + aLook);
    for (const std::string& cut : CutTexts(Windows())) ADD_FAILURE() << cut;
    // The canvas captions: inside the canvas, clear of one another and of
    // the information texts.
    const TGlyphEditPainter& painter = fGlyph->GlyphEditPainter();
    const double ratio = fGlyph->PaintBox().devicePixelRatioF();
    const QRect canvas(0, 0, static_cast<int>(std::lround(fGlyph->PaintBox().width() * ratio)),
                       static_cast<int>(std::lround(fGlyph->PaintBox().height() * ratio)));
    std::vector<QRect> labels;
    for (const TIntRect& r : painter.fLastCaptionRects) labels.emplace_back(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
    EXPECT_GE(labels.size(), 4u) << "the metric lines are captioned";
    for (const TIntRect& r : painter.fLastInformationRects)
      labels.emplace_back(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_TRUE(canvas.contains(labels[i])) << i;
      for (size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(labels[i].intersects(labels[j])) << i << " " << j;
    }
    // The rulers show numbers besides 0: one at least every 150 pixels.
    for (const TGlyphRuler* ruler : {&fGlyph->RulerTop(), &fGlyph->RulerLeft()}) {
      const int length = ruler == &fGlyph->RulerTop() ? ruler->width() : ruler->height();
      EXPECT_GE(static_cast<int>(ruler->Marks().Labels.size()), std::min(3, length / 150))
          << ruler->objectName().toStdString() << " " << length;
    }
    // Docked panels fit inside the window, floating ones inside the screen.
    const QRect area = fWindow->screen()->availableGeometry();
    for (QDockWidget* panel : fWindow->Panels()) {
      if (!panel->isVisible()) continue;
      if (panel->isFloating())
        EXPECT_TRUE(area.contains(panel->frameGeometry()))
            << panel->objectName().toStdString() << " at " << panel->frameGeometry().x() << ","
            << panel->frameGeometry().y() << " " << panel->frameGeometry().width() << "x"
            << panel->frameGeometry().height() << " client " << panel->geometry().x() << "," << panel->geometry().y() << " in " << area.width() << "x" << area.height();
      else
        EXPECT_TRUE(fWindow->rect().contains(panel->geometry())) << panel->objectName().toStdString();
    }
    if (aLook == "dark") {
      for (const std::string& faint : FaintTexts(Windows())) ADD_FAILURE() << faint;
      // Unchecked boxes and the frames of fields show on the dark window
      // (3:1, WCAG's figure for the parts of controls).
      int boxes = 0, fields = 0;
      for (QWidget* window : Windows()) {
        for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
          if (!ShownOnScreen(*box) || box->isChecked() || !box->isEnabled() || boxes >= 5) continue;
          ++boxes;
          QStyleOptionButton option;
          option.initFrom(box);
          const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
          EXPECT_GE(EdgeContrast(*box, indicator), 3.0) << WidgetName(*box);
        }
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
          if (!ShownOnScreen(*edit) || !edit->hasFrame() || !edit->isEnabled() || edit->hasFocus() || fields >= 5 ||
              qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) || qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
          ++fields;
          EXPECT_GE(EdgeContrast(*edit, edit->rect()), 3.0) << WidgetName(*edit);
        }
      }
      EXPECT_GT(boxes, 0);
      EXPECT_GT(fields, 0);
      // The preview: its page against the glyphs drawn on it.
      const QImage preview = fWindow->ShellPanels()->Preview()->PreviewImage();
      ASSERT_FALSE(preview.isNull());
      const QColor page = preview.pixelColor(1, 1);
      EXPECT_LT(page.lightness(), 128) << "the preview follows the dark look";
      QColor ink = page;
      for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
          if (WindowFitContrast(preview.pixelColor(x, y), page) > WindowFitContrast(ink, page)) ink = preview.pixelColor(x, y);
      EXPECT_GE(WindowFitContrast(ink, page), 4.5);
    }
  }

  test::TScratch fHome{"windowfit-home"};
  TMainFormPositionRoutines fSavedRoutines;
  std::unique_ptr<TdmMedia> fMedia;
  std::unique_ptr<TMainFormVellumforge> fWindow;
  TFrameFont* fFrame = nullptr;
  TFrameGlyph* fGlyph = nullptr;
  bool fFirstWindow = true;
};

TEST_F(WindowFit, EveryWindowShowsItsTextsWholeAndReadable) {
  // A 1600 × 1000 screen: at scale 2 it has 800 × 500 logical pixels.
  if (!test::InChildRun())
    qputenv("QT_QPA_PLATFORM", WindowFitScreen(fHome.fPath, 1600, 1000).toUtf8());
  const std::string look = test::RunForEveryLook();
  if (!test::InChildRun()) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (look.empty()) return;  // ran once per look in child processes
  UseLook(look);
  MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) {
    const QRect area = aForm.screen()->availableGeometry();
    aForm.setGeometry(area.adjusted(area.width() / 20, area.height() / 20, -area.width() / 20, -area.height() / 20));
  };
  for (const char* file : {"truetype/noto/NotoSans-Regular.ttf", "truetype/inter-vf/Inter.var.ttf"}) {
    const std::string font = test::SystemFont(file);
    ASSERT_FALSE(font.empty()) << file << " is needed (fonts-noto-core, fonts-inter-variable)";
    OpenEverything(font);
    if (HasFatalFailure()) return;
    const bool variable = std::string(file).find("inter") != std::string::npos;
    if (variable) {
      // Between the masters: the metric fields and the canvas say so.
      auto* variations = fWindow->findChild<TVariationBox*>();
      ASSERT_NE(variations, nullptr);
      ASSERT_GT(variations->PanelCount(), 0);
      variations->Panel(0).Edit()->setValue(450);
      QTest::qWait(50);
      fGlyph->PaintBox().repaint();
      QApplication::processEvents();
      ASSERT_EQ(fGlyph->GlyphEditPainter().fLastInformationTexts.size(), 1u);
      EXPECT_EQ(fGlyph->GlyphEditPainter().fLastInformationTexts[0], "Interpolated");
      const auto edits = fWindow->GlyphPropertiesFrame()->findChildren<QLineEdit*>();
      EXPECT_TRUE(std::any_of(edits.begin(), edits.end(), [](const QLineEdit* aEdit) {
        return aEdit->isVisible() && aEdit->text() == QStringLiteral("Interpolated");
      }));
    }
    CheckEverything(file, look);
    const std::string name = variable ? "inter" : "noto";
    test::GrabForLook(*fWindow, QString::fromStdString("windowfit-main-" + name + "-" + look));
    for (QDockWidget* panel : fWindow->Panels())
      if (panel->isVisible())
        test::GrabForLook(*panel, QString::fromStdString("windowfit-" + panel->objectName().toStdString() + "-" + name +
                                                         "-" + look));
    fWindow->close();
    fWindow.reset();
  }
}

TEST_F(WindowFit, DisabledToolbarIconsStandBackInBothLooks) {
  for (const std::string look : {"light", "dark"}) {
    UseLook(look);
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    int icons = 0;
    for (QToolBar* toolbar : fWindow->findChildren<QToolBar*>())
      for (QAction* action : toolbar->actions()) {
        if (action->isSeparator() || action->icon().isNull()) continue;
        ++icons;
        const QColor back = toolbar->palette().color(QPalette::Window);
        const double normal = IconWeight(action->icon(), QIcon::Normal, back);
        const double disabled = IconWeight(action->icon(), QIcon::Disabled, back);
        EXPECT_LT(disabled, normal * 0.6) << look << " " << action->objectName().toStdString();
      }
    EXPECT_GT(icons, 20) << look;
    fWindow->close();
    fWindow.reset();
  }
}

TEST_F(WindowFit, TheWelcomeDialogFitsASmallScreen) {
  // 800 × 500 logical pixels: a 1600 × 1000 screen at scale 2.
  if (!test::InChildRun()) {
    std::string output;
    EXPECT_EQ(test::RunTestInChild({QStringLiteral("QT_SCALE_FACTOR=2"),
                                    QStringLiteral("QT_QPA_PLATFORM=") + WindowFitScreen(fHome.fPath, 1600, 1000)},
                                   output),
              0)
        << output;
    return;
  }
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(area.size(), QSize(800, 500));
  TWelcomeForm welcome;
  welcome.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
  EXPECT_TRUE(area.contains(welcome.frameGeometry())) << welcome.width() << "x" << welcome.height();
}

}  // namespace
}  // namespace vf
