// TWideWarningForm: a warning with a "Don't show this warning again" choice,
// shown through ShowWideWarningDialog before long or destructive commands.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <string>

#include "foundation/ui/baseform.h"

namespace vf {

class TWideWarningForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TWideWarningForm(QWidget* aOwner = nullptr);
  // Yes and No side by side around the centre, or only the button re-
  // captioned OK, centred.
  void SetYesNo(bool aYesNo);
  // Yes, No, or Cancel when the dialog was closed otherwise (Escape).
  TMsgDlgBtn Result() const { return fResult; }
  bool ShowAgain() const { return !cbDontShowAgain->isChecked(); }

  std::string MessageString = "Message";
  TMsgDlgType DlgType = TMsgDlgType::mtWarning;
  int32_t MessageBeepType = 0;  // negative: no sound

  QLabel* imIcon;
  QLabel* lbMessage;
  QCheckBox* cbDontShowAgain;
  QPushButton* btnYes;
  QPushButton* btnNo;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;

private:
  void PlaceButtons();
  bool fYesNo = true;
  TMsgDlgBtn fResult = TMsgDlgBtn::mbCancel;
};

struct TWideWarningResult {
  TMsgDlgBtn ModalResult = TMsgDlgBtn::mbCancel;
  bool ShowAgain = true;
};

// Shows the warning modally.
TWideWarningResult ShowWideWarningDialog(QWidget* aOwner, const std::string& aCaption, const std::string& aMessage,
                                         bool aYesNo);

}  // namespace vf
