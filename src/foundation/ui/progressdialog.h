// TProgressDialog: the modal dialog of a long job. Shown, it starts the worker
// (created paused by the caller), mirrors its title and percentage, offers
// Cancel (Escape does the same), and closes itself when the worker ends; a
// failed worker leaves the dialog open with the error text until the user
// closes it. ShowProgressDialog turns the worker's end into a TActionStatus.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>
#include <string>

#include "foundation/applicationprogress.h"
#include "foundation/progressthread.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TProgressDialog : public TQSBaseForm {
  Q_OBJECT
public:
  // The modal results of the dialog.
  static constexpr int mrOk = 1, mrCancel = 2, mrClose = 8;

  TProgressDialog(QWidget* aOwner, TProgressThreadEx* aThread, TApplicationProgress& aApplicationProgress);
  ~TProgressDialog() override;

  // With caption progress on, the caption shows "caption (n%)".
  void SetCaptionProgress(bool aOn);
  TApplicationProgressState ProgressState() const { return fState; }

  QLabel* lblAction;
  QProgressBar* ProgressBar1;
  QPushButton* btnCancel;

  // Set when an operation of the application's progress already runs: the
  // dialog then neither begins nor ends one.
  bool AlreadyInProgress = false;

  // The listener side of the application's progress.
  void ProgressStarted();
  void ProgressChanged(const std::string& aAction, int aPercentage);
  void ProgressStateChanged(TApplicationProgressState aState);
  void ProgressEnded() {}

protected:
  void showEvent(QShowEvent* aEvent) override;
  void closeEvent(QCloseEvent* aEvent) override;
  void reject() override;
  void done(int aResult) override;

private:
  void CancelClicked();
  void ThreadFinished(TProgressThreadState aState, const std::string& aText);

  TProgressThreadEx* fThread;
  TApplicationProgress& fApplicationProgress;
  std::shared_ptr<IApplicationProcessListener> fListener;
  bool fButtonClicked = false;
  bool fCaptionProgress = false;
  bool fStarted = false;
  bool fInProgress = false;
  int fResult = 0;
  QString fOrgCaption;
  TApplicationProgressState fState = TApplicationProgressState::apsNormal;
};

// Shows the dialog for the worker (created paused with TThreadEx::New) modally and sets the status from the way
// the worker ended: completed -> success, aborted -> cancelled, error ->
// failed, still busy -> init.
void ShowProgressDialog(QWidget* aOwner, TProgressThreadEx& aThread, const std::string& aCaption,
                        TActionStatus& aStatus);

}  // namespace vf
