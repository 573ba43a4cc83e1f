/*
 * Runs a worker behind a modal dialog and shows its progress. The first show hooks the worker's
 * callbacks and resumes it; its reports go to the application's progress, which hands them back
 * through a listener to the label, bar and caption. The worker's end arrives in ThreadFinished,
 * which closes the dialog on success or abort and keeps it open on an error. fResult links these
 * paths: it is 0 until an end is handled, and the timer, the button and the close request test it.
 * The worker must outlive the dialog, whose destructor still calls it.
 */
#include "foundation/ui/progressdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/languagemanager.h"
#include "foundation/snippets.h"
#include "foundation/ui/guimetrics.h"
#include "foundation/ui/mainthreadpump.h"
#include "platform/mainthreadqueue.h"

namespace vf {

namespace {

// Hands the application's progress to the dialog.
class TDialogProgressListener : public IApplicationProcessListener {
public:
  // Holds a plain reference, so the dialog has to unregister the listener before it is gone; its
  // destructor does.
  explicit TDialogProgressListener(TProgressDialog& aDialog) : fDialog(aDialog) {}
  void ProgressStarted(TApplicationProgress&) override { fDialog.ProgressStarted(); }
  void ProgressEnded(TApplicationProgress&) override { fDialog.ProgressEnded(); }
  void ProgressChanged(TApplicationProgress&, const std::string& aAction, int32_t aPercentage) override {
    fDialog.ProgressChanged(aAction, aPercentage);
  }
  void ProgressStateChanged(TApplicationProgress&, TApplicationProgressState aState) override {
    fDialog.ProgressStateChanged(aState);
  }

private:
  TProgressDialog& fDialog;
};

}  // namespace

TProgressDialog::TProgressDialog(QWidget* aOwner, TProgressThreadEx* aThread, TApplicationProgress& aApplicationProgress)
    : TQSBaseForm(aOwner), fThread(aThread), fApplicationProgress(aApplicationProgress) {
  // Remembers which language manager got the snippets: later dialogs skip the declaration, and a
  // manager at another address gets it again.
  static const TLanguageManager* declaredTo = nullptr;
  if (declaredTo != &LanguageManager()) {
    declaredTo = &LanguageManager();
    DeclareProgressSnippets();
  }
  InstallMainThreadPump();
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle("Progress");
  resize(428, 158);

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  lblAction = new QLabel("Message", frame);
  lblAction->setObjectName("lblAction");
  lblAction->setWordWrap(true);
  lblAction->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblAction->setTextFormat(Qt::PlainText);  // ampersands show as typed
  ProgressBar1 = new QProgressBar(frame);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(lblAction, 1);
  frameLayout->addWidget(ProgressBar1);

  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });

  ApplySystemFontToControl(this, 0);
  // Kept as a member because the destructor must pass the same listener to RemoveListener.
  fListener = std::make_shared<TDialogProgressListener>(*this);
  fApplicationProgress.AddListener(fListener);

  // A worker stopped before its job began ends without reporting; the dialog
  // notices it here instead of waiting for a report that never comes.
  auto* watch = new QTimer(this);
  connect(watch, &QTimer::timeout, this, [this] {
    // A non-zero fResult means ThreadFinished has already dealt with the end. That keeps this
    // timer from closing a dialog that still shows an error, where the worker is finished too but
    // fResult is mrClose.
    if (fStarted && fResult == 0 && fThread && fThread->Finished()) {
      fResult = mrCancel;
      done(mrCancel);
    }
  });
  watch->start(100);
}

TProgressDialog::~TProgressDialog() {
  fApplicationProgress.RemoveListener(fListener);
  // A worker that outlives the dialog calls nothing of it.
  if (fThread) {
    fThread->SetOnFinished(nullptr);
    fThread->SetOnProgress(nullptr);
  }
}

void TProgressDialog::SetCaptionProgress(bool aOn) {
  fCaptionProgress = aOn;
  // Takes the title as it is now for the base of later captions, so the title has to be set first;
  // a title set afterwards is replaced at the next progress change.
  if (aOn) fOrgCaption = windowTitle();
}

void TProgressDialog::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  // A dialog can be shown more than once; the worker is started only the first time.
  if (fStarted || !fThread) return;
  fStarted = true;
  // The application's progress starts with the dialog (unless an operation
  // runs already: progress operations do not nest).
  if (!AlreadyInProgress && !fApplicationProgress.InProgress()) {
    fApplicationProgress.BeginProgress();
    // Records that this dialog began the operation, so that done() ends only what was begun here.
    fInProgress = true;
  }
  // Both callbacks are in place before Resume lets the worker run, so its first report finds them.
  fThread->SetOnFinished([this](TProgressThreadEx*, TProgressThreadState aState, const std::string& aText) {
    ThreadFinished(aState, aText);
  });
  fThread->SetOnProgress([this](TProgressThreadEx*, const std::string& aTitle, int aPercentage) {
    // The dialog's own widgets are not touched here: the update comes back through the listener as
    // ProgressChanged.
    fApplicationProgress.SetProgress(aTitle, aPercentage);
  });
  fThread->Init();
  if (fThread->ThreadId() == 0) fThread->AfterConstruction();  // made without TThreadEx::New
  fThread->Resume();
}

void TProgressDialog::ProgressStarted() {
  ProgressStateChanged(TApplicationProgressState::apsNormal);
  ProgressBar1->setValue(0);
  lblAction->clear();
}

void TProgressDialog::ProgressChanged(const std::string& aAction, int aPercentage) {
  lblAction->setText(QString::fromStdString(aAction));
  // The bar stays within its 0 to 100 range. With caption progress on, a base caption "Export" and
  // 40 give "Export (40%)".
  ProgressBar1->setValue(std::clamp(aPercentage, 0, 100));
  if (fCaptionProgress)
    setWindowTitle(QString::fromStdString(SafeFormat("%s (%d%%)", {fOrgCaption.toStdString(), aPercentage})));
}

// Colours the bar by state: red for an error, amber for a pause, otherwise the application's own
// highlight, which also undoes an earlier colour. The wait cursor shows only in the normal state.
void TProgressDialog::ProgressStateChanged(TApplicationProgressState aState) {
  fState = aState;
  QPalette palette = ProgressBar1->palette();
  palette.setColor(QPalette::Highlight, aState == TApplicationProgressState::apsError   ? QColor(0xC4, 0x2B, 0x1C)
                                        : aState == TApplicationProgressState::apsPause ? QColor(0xD8, 0xA0, 0x00)
                                                                                        : QApplication::palette().color(QPalette::Highlight));
  ProgressBar1->setPalette(palette);
  if (aState == TApplicationProgressState::apsNormal)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

// Sets fResult before each done(), so the timer already sees the end as handled.
void TProgressDialog::ThreadFinished(TProgressThreadState aState, const std::string& aText) {
  switch (aState) {
    case TProgressThreadState::tfCompleted:
      fResult = mrOk;
      done(mrOk);
      break;
    case TProgressThreadState::tfAbortedByUser:
      fResult = mrCancel;
      done(mrCancel);
      break;
    case TProgressThreadState::tfError:
      // Sent through the application's progress, so the error text and colour reach this dialog by
      // way of its listener.
      fApplicationProgress.SetProgress(aText, 100);
      fApplicationProgress.SetProgressState(TApplicationProgressState::apsError);
      btnCancel->setText(QString::fromStdString(GetSnippetText(sGlobalMsgDlgClose)));
      fResult = mrClose;
      // Cancel may have disabled the button before the error came; it must work again, as it now
      // closes the dialog.
      btnCancel->setEnabled(true);
      break;
    case TProgressThreadState::tfBusy: break;
  }
}

// While the worker runs, this only asks it to stop and leaves the dialog open; closing follows
// from ThreadFinished or the timer. The disabled button prevents a second request.
void TProgressDialog::CancelClicked() {
  fButtonClicked = true;
  btnCancel->setEnabled(false);
  if (fResult == mrClose) {  // the error is shown: the button closes the dialog
    done(mrClose);
    return;
  }
  if (fThread) {
    fThread->Abort();
    fThread->Terminate();
  }
  lblAction->setText(QString::fromStdString(GetSnippetText(sGlobalTextCancelling)));
}

// Escape presses Cancel.
void TProgressDialog::reject() {
  // After the first press the button is disabled, so repeated Escapes do nothing until an error
  // enables it again.
  if (btnCancel->isEnabled()) CancelClicked();
}

void TProgressDialog::closeEvent(QCloseEvent* aEvent) {
  // A close request is refused until the job has completed or the button has been pressed.
  if (fResult != mrOk && !fButtonClicked) {
    aEvent->ignore();
    return;
  }
  TQSBaseForm::closeEvent(aEvent);
}

void TProgressDialog::done(int aResult) {
  if (fInProgress) fApplicationProgress.EndProgress();
  // Cleared so that a second done() does not end the operation twice.
  fInProgress = false;
  TQSBaseForm::done(aResult);
}

void ShowProgressDialog(QWidget* aOwner, TProgressThreadEx& aThread, const std::string& aCaption,
                        TActionStatus& aStatus) {
  {
    // The inner block destroys the dialog, and with it the listener and the worker's callbacks,
    // before the worker's final state is read.
    TProgressDialog dialog(aOwner, &aThread, TApplicationProgressManager::Instance());
    dialog.setWindowTitle(QString::fromStdString(aCaption));
    dialog.exec();
  }
  switch (aThread.FinishedState()) {
    case TProgressThreadState::tfCompleted: aStatus.Success(); break;
    case TProgressThreadState::tfAbortedByUser: aStatus.Abort(); break;
    case TProgressThreadState::tfError: aStatus.Failed(); break;
    case TProgressThreadState::tfBusy:
      // Stopped before its job began: cancelled when the user asked for it.
      if (aThread.Aborted())
        aStatus.Abort();
      else
        aStatus.Init();
      break;
  }
}

}  // namespace vf
