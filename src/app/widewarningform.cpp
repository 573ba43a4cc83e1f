/*
 * Builds a message dialog with an icon, wrapped text, a check box and one or two buttons, and
 * reports how it was ended. ShowWideWarningDialog sets the caption, text and button mode, runs the
 * form and then reads the answer from it. The text and icon reach their labels only in showEvent,
 * so MessageString and DlgType have to be set before the form is shown. The buttons belong to no
 * layout, so PlaceButtons has to run again after a change of size, caption or mode.
 */
#include "app/widewarningform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/languagemanager.h"
#include "foundation/snippets.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

constexpr int kWarningIconOffset = 16;
constexpr int kWarningButtonGap = 4;  // each button's distance from the centre

}  // namespace

TWideWarningForm::TWideWarningForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("WideWarningForm");
  setWindowTitle("Warning");
  // The form is still hidden, so Qt holds the resize event back until it is shown. That matters
  // because resizeEvent uses the buttons, which are not created yet.
  resize(480, 180);
  imIcon = new QLabel(this);
  imIcon->setObjectName("imIcon");
  lbMessage = new QLabel(this);
  lbMessage->setObjectName("lbMessage");
  lbMessage->setWordWrap(true);
  lbMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  cbDontShowAgain = new QCheckBox("Don't show this warning again", this);
  cbDontShowAgain->setObjectName("cbDontShowAgain");
  btnYes = new QPushButton("&Yes", this);
  btnYes->setObjectName("btnYes");
  btnYes->setDefault(true);
  btnNo = new QPushButton("&No", this);
  btnNo->setObjectName("btnNo");
  auto* top = new QHBoxLayout;
  top->setContentsMargins(kWarningIconOffset, kWarningIconOffset, 0, 0);
  top->addWidget(imIcon, 0, Qt::AlignTop);
  top->addWidget(lbMessage, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);
  layout->addLayout(top, 1);
  auto* check = new QHBoxLayout;
  check->setContentsMargins(kWarningIconOffset, 0, kWarningIconOffset, 0);
  check->addWidget(cbDontShowAgain);
  layout->addLayout(check);
  // The buttons are placed by hand (PlaceButtons); this keeps room for them.
  layout->addSpacing(btnYes->sizeHint().height() + 12);
  // With the box ticked No is disabled, so a No answer cannot be combined with hiding the warning
  // in future.
  connect(cbDontShowAgain, &QCheckBox::toggled, this, [this](bool aChecked) { btnNo->setEnabled(!aChecked); });
  connect(btnYes, &QPushButton::clicked, this, [this] {
    fResult = TMsgDlgBtn::mbYes;
    accept();
  });
  // No and Escape both end the dialog as Rejected, so the dialog code cannot tell them apart.
  // fResult can: it is mbNo only after this click.
  connect(btnNo, &QPushButton::clicked, this, [this] {
    fResult = TMsgDlgBtn::mbNo;
    done(QDialog::Rejected);
  });
  ApplySystemFontToControl(this, 0);
}

void TWideWarningForm::SetYesNo(bool aYesNo) {
  fYesNo = aYesNo;
  // Only the caption changes. In OK mode a click still yields mbYes, and callers have to test for
  // that.
  btnYes->setText(aYesNo ? "&Yes" : QString::fromStdString(GetSnippetText(sGlobalMsgDlgOK)));
  btnNo->setVisible(aYesNo);
  PlaceButtons();
}

void TWideWarningForm::PlaceButtons() {
  // Both buttons take the wider of the two size hints. Example: in a form 480 wide with buttons 80
  // wide the centre is 240, so Yes starts at 240 - 4 - 80 = 156 and No at 244; a lone OK button
  // starts at 240 - 40 = 200.
  const int width = std::max(btnYes->sizeHint().width(), btnNo->sizeHint().width());
  const int height = btnYes->sizeHint().height();
  const int top = this->height() - 12 - height;
  const int centre = this->width() / 2;
  btnYes->setFixedSize(width, height);
  btnNo->setFixedSize(width, height);
  if (fYesNo) {
    btnYes->move(centre - kWarningButtonGap - width, top);
    btnNo->move(centre + kWarningButtonGap, top);
  } else {
    btnYes->move(centre - width / 2, top);
  }
}

void TWideWarningForm::resizeEvent(QResizeEvent* aEvent) {
  TQSBaseForm::resizeEvent(aEvent);
  PlaceButtons();
}

void TWideWarningForm::showEvent(QShowEvent* aEvent) {
  lbMessage->setText(QString::fromStdString(MessageString));
  // SP_CustomBase stands for "no icon" here; mtCustom leaves it in place and the icon label is
  // hidden below.
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  switch (DlgType) {
    case TMsgDlgType::mtWarning: icon = QStyle::SP_MessageBoxWarning; break;
    case TMsgDlgType::mtError: icon = QStyle::SP_MessageBoxCritical; break;
    case TMsgDlgType::mtInformation: icon = QStyle::SP_MessageBoxInformation; break;
    case TMsgDlgType::mtConfirmation: icon = QStyle::SP_MessageBoxQuestion; break;
    case TMsgDlgType::mtCustom: break;
  }
  if (icon != QStyle::SP_CustomBase) {
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    imIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
    imIcon->setFixedSize(size, size);
    imIcon->show();
  } else {
    imIcon->hide();
  }
  // Each showing starts from Cancel, so closing without a button reports Cancel and not the answer
  // of an earlier showing.
  fResult = TMsgDlgBtn::mbCancel;
  TQSBaseForm::showEvent(aEvent);
  PlaceButtons();
  // Only the sign of MessageBeepType counts; zero and every positive value give the same beep.
  if (MessageBeepType >= 0) QApplication::beep();
}

TWideWarningResult ShowWideWarningDialog(QWidget* aOwner, const std::string& aCaption, const std::string& aMessage,
                                         bool aYesNo) {
  TWideWarningForm form(aOwner);
  form.setWindowTitle(QString::fromStdString(aCaption));
  form.MessageString = aMessage;
  form.SetYesNo(aYesNo);
  // exec returns once the dialog has closed. Its return value is not used, since the form still
  // holds both the answer and the check box state.
  form.exec();
  return {form.Result(), form.ShowAgain()};
}

}  // namespace vf
