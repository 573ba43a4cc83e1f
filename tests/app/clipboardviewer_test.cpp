/*
 * Tests a clipboard watcher attached to a window, a folder picker and a helper that shows or hides
 * all tabs of a tab widget. The watcher tests change the clipboard and then run the event loop
 * before they read their counter; one of them repeats itself in a child process on a virtual X
 * server, where xclip takes the clipboard. The folder picker blocks in a modal dialog, so an
 * answerer with a timer is set up beforehand, acts from inside that dialog's event loop and keeps
 * the texts for checking afterwards.
 */
#include "app/clipboardviewer.h"
#include "foundation/ui/controlhelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/exceptions.h"
#include "shelltest.h"
#include "support/fixtures.h"

namespace vf {
namespace {

class ClipboardViewerTest : public ::testing::Test {
protected:
  void SetUp() override { test::EnsureShellApplication(); }
};

TEST_F(ClipboardViewerTest, OnlyAWindowCanOwnTheViewer) {
  QWidget window;
  // A widget with a parent is not a window, so the viewer must refuse it.
  auto* child = new QWidget(&window);
  try {
    TqscClipboardViewer viewer(child);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can't attach TqscClipboardViewer component to something else than a TForm.");
  }
  EXPECT_THROW(TqscClipboardViewer(nullptr), Exception);
}

TEST_F(ClipboardViewerTest, ChangesReachTheHandlerWhileActive) {
  QWidget window;
  auto* viewer = new TqscClipboardViewer(&window);
  int changes = 0;
  viewer->SetOnClipboardChanged([&](TqscClipboardViewer* aSender) {
    EXPECT_EQ(aSender, viewer);
    ++changes;
  });
  // A new viewer listens from the start, without a call to SetActive.
  EXPECT_TRUE(viewer->Active());
  QApplication::clipboard()->setText("one");
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  viewer->SetActive(false);
  QApplication::clipboard()->setText("two");
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  viewer->SetActive(true);
  viewer->SetActive(true);  // joins once
  QApplication::clipboard()->setText("three");
  QCoreApplication::processEvents();
  // Two, not three: the change made while inactive is not reported late, and the second
  // SetActive(true) adds no second notice.
  EXPECT_EQ(changes, 2);
}

// Another program (xclip) takes the clipboard of a real X server (Xvfb); the
// window hears of it. Runs in a child under xvfb-run with the xcb plugin.
TEST_F(ClipboardViewerTest, AnotherProgramsClipboardChangeReachesTheWindow) {
  // The parent run just starts this test again under xvfb-run and checks its exit code; the part
  // below runs in the child.
  if (!test::InChildRun()) {
    std::string output;
    const int code = test::RunTestInChild({"QT_QPA_PLATFORM=xcb"}, output,
                                          {"xvfb-run", "-a", "-s", "-nolisten tcp -screen 0 640x480x24"});
    EXPECT_EQ(code, 0) << output;
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  QWidget window;
  window.show();
  int changes = 0;
  auto* viewer = new TqscClipboardViewer(&window);
  viewer->SetOnClipboardChanged([&](TqscClipboardViewer*) { ++changes; });
  QProcess xclip;
  // With -quiet xclip stays in the foreground, so the process started here is the one that owns
  // the clipboard and can be killed later.
  xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
  ASSERT_TRUE(xclip.waitForStarted(5000));
  xclip.write("from another program");
  // xclip reads its input to the end before it offers the text, so the channel has to be closed.
  xclip.closeWriteChannel();
  QElapsedTimer clock;
  clock.start();
  while (changes == 0 && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_GE(changes, 1);
  // On X the owner hands out the text on request, so it is read before xclip is killed.
  EXPECT_EQ(QApplication::clipboard()->text(), "from another program");
  xclip.kill();
  xclip.waitForFinished(5000);
}

// Answers the folder dialog with aFolder (deleting it in between when asked)
// and records the text of any message box that follows.
class TDialogAnswerer : public QObject {
public:
  TDialogAnswerer(QString aFolder, bool aDelete) : fFolder(std::move(aFolder)), fDelete(aDelete) {
    connect(&fTimer, &QTimer::timeout, this, &TDialogAnswerer::Look);
    fTimer.start(20);
  }
  QString fMessage;
  QString fTitle;

private:
  // Runs every 20 ms and answers whichever modal window is up: first the folder dialog, on a later
  // tick the message box that may follow.
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      fTitle = dialog->windowTitle();
      // An empty folder stands for Cancel; the title has been kept by then.
      if (fFolder.isEmpty()) {
        dialog->reject();
        return;
      }
      dialog->setDirectory(fFolder);  // opened the folder, nothing selected in it
      // The folder goes away after the dialog accepted it, before it returns.
      if (fDelete) connect(dialog, &QDialog::accepted, [this] { QDir(fFolder).removeRecursively(); });
      // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call
      // through the base still reaches the file dialog's version.
      static_cast<QDialog*>(dialog)->accept();  // the dialog's own check of the choice runs
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      fMessage = box->text();
      box->accept();
    }
  }
  QString fFolder;
  bool fDelete;
  QTimer fTimer;
};

TEST_F(ClipboardViewerTest, FolderPickerRefusesAFolderDeletedBeforeItReturns) {
  test::TScratch scratch("selectfolder");
  const std::string folder = scratch.fPath + "/chosen";
  struct Case {
    bool fDelete;
    bool fCancel;
    bool fResult;
  };
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
    // Made anew for each case, since the second case deletes it.
    std::filesystem::create_directories(folder);
    TDialogAnswerer answerer(c.fCancel ? QString() : QString::fromStdString(folder), c.fDelete);
    std::string path = scratch.fPath;
    EXPECT_EQ(SelectFolder(path, "Pick the output folder"), c.fResult) << path;
    EXPECT_EQ(answerer.fTitle, "Pick the output folder");
    if (c.fResult) {
      // Compared as paths, so a doubled separator makes no difference.
      EXPECT_EQ(std::filesystem::path(path), std::filesystem::path(folder));
    }
    // Cancel and a deleted folder both return false, but just the deleted folder is explained to
    // the user.
    EXPECT_EQ(answerer.fMessage.toStdString(),
              c.fDelete ? "The selected folder is not valid. Please try again." : "");
  }
}

TEST_F(ClipboardViewerTest, AllTabsShowAndHideTogether) {
  QTabWidget pages;
  for (const char* name : {"General", "Metrics", "Names"}) pages.addTab(new QWidget, name);
  // One tab starts hidden, so showing them all has something to change.
  pages.setTabVisible(1, false);
  SetAllTabsVisible(pages, true);
  for (int k = 0; k < pages.count(); ++k) EXPECT_TRUE(pages.isTabVisible(k)) << k;
  SetAllTabsVisible(pages, false);
  for (int k = 0; k < pages.count(); ++k) EXPECT_FALSE(pages.isTabVisible(k)) << k;
}

}  // namespace
}  // namespace vf
