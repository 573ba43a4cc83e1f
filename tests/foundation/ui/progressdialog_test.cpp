/*
 * Runs real worker threads behind the modal progress dialog and checks what the user sees and what
 * outcome the caller gets. A typical job test creates a job around a lambda, arms a polling check
 * with WhenDialog and then opens the dialog. That order matters, because opening it blocks until
 * it closes, so only the timer can look at it or press its buttons meanwhile. Flags that the
 * worker and the main thread share are atomics; results read from the dialog are copied into
 * locals and compared after it has gone. The last two tests cover the message boxes and their
 * translated captions.
 */
#include "foundation/ui/progressdialog.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include "foundation/languagemanager.h"
#include "support/fixtures.h"
#include "uitest.h"

namespace vf::test {
namespace {

// A job whose work is a lambda, so that a test can write the worker's side next to its
// expectations. The lambdas capture locals of the test by reference, so those locals must be
// declared before the job and outlive it.
class TJob : public TProgressThreadEx {
public:
  explicit TJob(std::function<void(TJob&)> aBody) : fBody(std::move(aBody)) {}
  // The stop belongs in this destructor and not in a base one: Perform uses fBody on the worker
  // thread, and fBody is destroyed as soon as this destructor ends.
  ~TJob() override { TerminateAndWait(); }
  void Perform() override { fBody(*this); }
  std::atomic<bool> fInitOnMain{false};
  void Init() override { fInitOnMain = true; }

private:
  std::function<void(TJob&)> fBody;
};

// Runs aCheck on the open progress dialog every 10 ms until it returns true.
void WhenDialog(std::function<bool(TProgressDialog&)> aCheck) {
  // The timer has no parent and removes itself only after aCheck returns true. The lambda keeps
  // its own copy of aCheck, but whatever aCheck captured by reference must live until then.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, aCheck] {
    auto* dialog = qobject_cast<TProgressDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible() && aCheck(*dialog)) timer->deleteLater();
  });
  timer->start(10);
}

class ProgressDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    // The tests compare English captions such as "&Close" and "Cancelling...", so a language left
    // by an earlier test must not carry over.
    ResetLanguageManagerForTesting();
    LanguageManager().Load("");
    ASSERT_TRUE(LanguageManager().TrySetLang("en", false));
  }
  void TearDown() override { ResetLanguageManagerForTesting(); }
};

TEST_F(ProgressDialogTest, CompletedJobSucceedsAndProgressIsThrottled) {
  std::atomic<bool> release{false};
  auto jobPtr = TThreadEx::New<TJob>([&](TJob& j) {
    // After this burst the worker waits for release. Without the wait the job could end and the
    // dialog close before the 10 ms timer had read the bar.
    for (int p : {1, 2, 3, 4, 5, 6}) j.UpdateProgress("Loading glyphs", p);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  TJob& job = *jobPtr;
  int seen = -1;
  std::string label;
  WhenDialog([&](TProgressDialog& d) {
    // Zero means that no report has been shown yet, so the check asks to be called again.
    if (d.ProgressBar1->value() == 0) return false;
    seen = d.ProgressBar1->value();
    label = d.lblAction->text().toStdString();
    release = true;
    return true;
  });
  TActionStatus status;
  ShowProgressDialog(nullptr, job, "Opening font", status);
  EXPECT_TRUE(status.IsSuccessful());
  EXPECT_EQ(seen, 5);  // 1 to 4 moved too little, 6 came too soon
  EXPECT_EQ(label, "Loading glyphs");
  EXPECT_TRUE(job.fInitOnMain);
}

TEST_F(ProgressDialogTest, FailingJobShowsItsTextUntilClosed) {
  auto jobPtr = TThreadEx::New<TJob>([](TJob& j) {
    j.UpdateProgress("Reading tables", 40, true);
    throw Exception("The 'glyf' table is truncated.");
  });
  TJob& job = *jobPtr;
  std::string label, button;
  int bar = 0;
  bool error = false;
  WhenDialog([&](TProgressDialog& d) {
    // The dialog stays open after a failure and its button then reads "&Close". Waiting for that
    // caption ensures that the values below are those of the failed state and not of the running
    // job.
    if (!d.btnCancel->isEnabled() || d.btnCancel->text() != "&Close") return false;
    label = d.lblAction->text().toStdString();
    bar = d.ProgressBar1->value();
    error = d.ProgressState() == TApplicationProgressState::apsError;
    button = d.btnCancel->text().toStdString();
    d.grab().save(QString::fromStdString(MakeScratchFolder("progress-shots") + "/failed.png"));
    d.close();  // the title bar cannot close it
    if (!d.isVisible()) return false;
    d.btnCancel->click();
    return true;
  });
  TActionStatus status;
  ShowProgressDialog(nullptr, job, "Opening font", status);
  EXPECT_EQ(status.fResult, TActionResult::arFailed);
  // The error text is shown in the dialog's label and is not handed to the caller as well.
  EXPECT_EQ(status.fInfo, "");
  EXPECT_EQ(label, "The 'glyf' table is truncated.");
  // The job had reported 40; the failure itself fills the bar.
  EXPECT_EQ(bar, 100);
  EXPECT_TRUE(error);
}

TEST_F(ProgressDialogTest, CancelAndEscapeAbortTheJob) {
  for (bool escape : {false, true}) {
    std::atomic<bool> finishedWork{false};
    auto jobPtr = TThreadEx::New<TJob>([&](TJob& j) {
      int p = 0;
      while (!j.Terminated()) {
        // Cycles through 1 to 99 and 0, so reports keep coming however long the cancelling takes.
        j.UpdateProgress("Kerning", ++p % 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      // Holds the worker back after it was told to stop. finishedWork can be true on return only
      // if ShowProgressDialog waited for the thread, which would otherwise still be sleeping here.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finishedWork = true;  // it completed its work, yet the user cancelled
    });
    TJob& job = *jobPtr;
    std::string afterCancel;
    WhenDialog([&](TProgressDialog& d) {
      if (d.lblAction->text() != "Kerning") return false;
      if (escape) {
        // The key is sent straight to the dialog, so the result does not depend on which widget
        // has the focus.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &key);
      } else {
        d.btnCancel->click();
      }
      // Read in the same timer call as the click or key, so the label must change at once and not
      // when the job ends. The button is disabled by then, which rules out a second cancel.
      afterCancel = d.lblAction->text().toStdString();
      EXPECT_FALSE(d.btnCancel->isEnabled());
      return true;
    });
    TActionStatus status;
    ShowProgressDialog(nullptr, job, "Kerning", status);
    EXPECT_EQ(status.fResult, TActionResult::arCancelled) << escape;
    EXPECT_EQ(afterCancel, "Cancelling...") << escape;
    EXPECT_TRUE(finishedWork) << escape;
  }
}

// A job stopped before its body began never reports its end; the dialog
// still closes, and the outcome is cancelled.
class TStoppedJob : public TJob {
public:
  TStoppedJob() : TJob([](TJob&) { ADD_FAILURE() << "the job ran"; }) {}
  void Init() override {
    Abort();
    Terminate();
  }
};

TEST_F(ProgressDialogTest, JobStoppedBeforeItBeganEndsAsCancelled) {
  auto job = TThreadEx::New<TStoppedJob>();
  TActionStatus status;
  ShowProgressDialog(nullptr, *job, "Tracing", status);
  EXPECT_EQ(status.fResult, TActionResult::arCancelled);
  // Even a job that never ran must not leave the application's progress open.
  EXPECT_FALSE(TApplicationProgressManager::Instance().InProgress());
}

TEST_F(ProgressDialogTest, ApplicationProgressFollowsTheDialog) {
  // The application's progress, which other views follow, holds what the
  // dialog shows while it is open, and ends with it.
  TApplicationProgress& progress = TApplicationProgressManager::Instance();
  // Fails after a forced report of 60, so the position of 100 seen below can only come from the
  // failure.
  auto jobPtr = TThreadEx::New<TJob>([](TJob& j) {
    j.UpdateProgress("Subsetting", 60, true);
    throw Exception("No glyphs left.");
  });
  bool running = false;
  std::string action;
  int position = 0;
  WhenDialog([&](TProgressDialog& d) {
    if (!d.btnCancel->isEnabled() || d.btnCancel->text() != "&Close") return false;
    // Sampled before the click, because closing the dialog also ends the application's progress.
    running = progress.InProgress();
    action = progress.LastAction();
    position = progress.Progress();
    d.btnCancel->click();
    return true;
  });
  TActionStatus status;
  ShowProgressDialog(nullptr, *jobPtr, "Export", status);
  EXPECT_TRUE(running);
  EXPECT_EQ(action, "No glyphs left.");
  EXPECT_EQ(position, 100);
  EXPECT_FALSE(progress.InProgress());
}

TEST_F(ProgressDialogTest, CaptionProgress) {
  std::atomic<bool> release{false};
  auto jobPtr = TThreadEx::New<TJob>([&](TJob& j) {
    j.UpdateProgress("Half", 50, true);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  TJob& job = *jobPtr;
  // Built directly instead of through ShowProgressDialog, since the caption option has to be set
  // before exec. The dialog is declared after the job and so is destroyed before it.
  TProgressDialog dialog(nullptr, &job, TApplicationProgressManager::Instance());
  dialog.setWindowTitle("Export");
  dialog.SetCaptionProgress(true);
  std::string caption;
  WhenDialog([&](TProgressDialog& d) {
    if (d.ProgressBar1->value() != 50) return false;
    caption = d.windowTitle().toStdString();
    release = true;
    return true;
  });
  EXPECT_EQ(dialog.exec(), TProgressDialog::mrOk);
  EXPECT_EQ(caption, "Export (50%)");
}

TEST_F(ProgressDialogTest, MessageDialogDefaultsAndCaptions) {
  using B = TMsgDlgBtn;
  struct TCase {
    TMsgDlgButtons fButtons;
    B fDefault;
  };
  // Yes wins over No and Cancel, OK over Cancel, and Retry over both Abort and Ignore even though
  // it is listed second.
  const TCase cases[] = {{{B::mbYes, B::mbNo, B::mbCancel}, B::mbYes},
                         {{B::mbOK, B::mbCancel}, B::mbOK},
                         {{B::mbAbort, B::mbRetry, B::mbIgnore}, B::mbRetry}};
  for (const TCase& c : cases) {
    EXPECT_EQ(MessageDlgDefaultButton(c.fButtons), c.fDefault);
    auto box = CreateMessageDlgLocalized("Save changes?", TMsgDlgType::mtConfirmation, c.fButtons);
    ASSERT_TRUE(box->defaultButton());
    // The property carries the TMsgDlgBtn value of a button, which lets the box's real default be
    // compared without relying on its translated caption.
    EXPECT_EQ(box->defaultButton()->property("vfMsgDlgBtn").toInt(), static_cast<int>(c.fDefault));
  }

  // Created before the language changes and kept open, to be compared at the end.
  auto english = CreateMessageDlgLocalized("Save?", TMsgDlgType::mtWarning, {B::mbYes, B::mbNo, B::mbAll});
  ResetLanguageManagerForTesting();
  const std::string folder = MakeScratchFolder("msgdlg");
  WriteTextFile(folder + "/lang.de",
                "_meta.locale = \"de\";\nSnippets.GlobalMsgDlgYes = \"&Ja\";\nSnippets.GlobalMsgDlgNo = \"&Nein\";\n");
  LanguageManager().Load(folder);
  ASSERT_TRUE(LanguageManager().TrySetLang("de", false));
  auto german = CreateMessageDlgLocalized("Speichern?", TMsgDlgType::mtWarning, {B::mbYes, B::mbNo, B::mbAll});
  auto captions = [](QMessageBox& b) {
    std::vector<std::string> c;
    for (QAbstractButton* button : b.buttons()) c.push_back(button->text().toStdString());
    // QMessageBox orders its buttons by the platform's layout, so the captions are sorted before
    // comparing.
    std::sort(c.begin(), c.end());
    return c;
  };
  // The language file has entries for Yes and No only, so the third button keeps "&All".
  EXPECT_EQ(captions(*german), (std::vector<std::string>{"&All", "&Ja", "&Nein"}));
  EXPECT_EQ(captions(*english), (std::vector<std::string>{"&All", "&No", "&Yes"}));  // an open box keeps its captions
}

TEST_F(ProgressDialogTest, MessageDialogReturnsTheClickedButton) {
  // The call below blocks, so the click is queued first. The zero timer fires inside the box's own
  // event loop, when the box is already the active modal widget.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    for (QAbstractButton* b : box->buttons())
      if (b->text() == "&No") b->click();
  });
  EXPECT_EQ(MessageDlgLocalized("Replace?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}),
            TMsgDlgBtn::mbNo);
}

}  // namespace
}  // namespace vf::test
