/*
 * Ties dialogs and panels to the language manager and the form localizer, and builds message boxes
 * with translated captions. A dialog or frame subscribes in its constructor, is localized when Qt
 * polishes it, and gives up its subscription and its place in the localizer's list in its
 * destructor. A message box is assembled from a button table; each button carries its own kind as
 * a property, from which the modal call reads the answer.
 */
#include "foundation/ui/baseform.h"

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include <map>

#include "foundation/snippets.h"
#include "foundation/ui/formlocalizer.h"

namespace vf {

TQSBaseForm::TQSBaseForm(QWidget* aOwner) : QDialog(aOwner) {
  TFormLocalizer::Install();
  // The callback goes through the virtual LanguageChanged, so a switch reaches the descendant's
  // override. The subscription is keyed by this, the same key the destructor uses.
  LanguageManager().Subscribe(this, [this](const std::string& aLang) { LanguageChanged(aLang); });
}

TQSBaseForm::~TQSBaseForm() {
  // The subscribed lambda holds this, so it has to be gone before the object is.
  LanguageManager().Unsubscribe(this);
  TFormLocalizer::CancelLocalization(this);
}

void TQSBaseForm::LanguageChanged(const std::string&) {}

void TQSBaseForm::Localize() {
  if (fLocalized) return;
  // Set before the walk, so a nested call returns at once. A language switch does not come through
  // here: LocalizeAllWindows calls the localizer directly, and the flag does not hold it back.
  fLocalized = true;
  TFormLocalizer::PerformLocalization(this);
}

// The descendants' constructors have run by the time the form is polished,
// which happens before it is first shown.
bool TQSBaseForm::event(QEvent* aEvent) {
  if (aEvent->type() == QEvent::Polish) Localize();
  return QDialog::event(aEvent);
}

TQSBaseFrame::TQSBaseFrame(QWidget* aParent) : QWidget(aParent) {
  // A frame may sit on a window that is no base form (the main window).
  TFormLocalizer::Install();
  LanguageManager().Subscribe(this, [this](const std::string& aLang) { LanguageChanged(aLang); });
}

TQSBaseFrame::~TQSBaseFrame() {
  LanguageManager().Unsubscribe(this);
  TFormLocalizer::CancelLocalization(this);
}

void TQSBaseFrame::LanguageChanged(const std::string&) {}

bool TQSBaseFrame::event(QEvent* aEvent) {
  // No flag is needed as in the form: the localizer's own list turns away a frame that was already
  // localized along with its form.
  if (aEvent->type() == QEvent::Polish) TFormLocalizer::PerformLocalization(static_cast<QWidget*>(this));
  return QWidget::event(aEvent);
}

namespace {

struct TButtonKind {
  TMsgDlgBtn fButton;
  QMessageBox::StandardButton fStandard;  // NoButton: a button of its own
};

// The buttons are added to the box in the order of this table. A kind without a row here would be
// left out of the box without notice.
constexpr TButtonKind kButtonKinds[] = {
    {TMsgDlgBtn::mbYes, QMessageBox::Yes},           {TMsgDlgBtn::mbNo, QMessageBox::No},
    {TMsgDlgBtn::mbOK, QMessageBox::Ok},             {TMsgDlgBtn::mbCancel, QMessageBox::Cancel},
    {TMsgDlgBtn::mbAbort, QMessageBox::Abort},       {TMsgDlgBtn::mbRetry, QMessageBox::Retry},
    {TMsgDlgBtn::mbIgnore, QMessageBox::Ignore},     {TMsgDlgBtn::mbAll, QMessageBox::NoButton},
    {TMsgDlgBtn::mbNoToAll, QMessageBox::NoToAll},   {TMsgDlgBtn::mbYesToAll, QMessageBox::YesToAll},
    {TMsgDlgBtn::mbHelp, QMessageBox::Help},         {TMsgDlgBtn::mbClose, QMessageBox::Close},
};

const char* const kButtonProperty = "vfMsgDlgBtn";

}  // namespace

TMsgDlgBtn MessageDlgDefaultButton(TMsgDlgButtons aButtons) {
  if (aButtons.Contains(TMsgDlgBtn::mbOK)) return TMsgDlgBtn::mbOK;
  if (aButtons.Contains(TMsgDlgBtn::mbYes)) return TMsgDlgBtn::mbYes;
  return TMsgDlgBtn::mbRetry;
}

std::unique_ptr<QMessageBox> CreateMessageDlgLocalized(const std::string& aMessage, TMsgDlgType aType,
                                                       TMsgDlgButtons aButtons, QWidget* aParent) {
  auto box = std::make_unique<QMessageBox>(aParent);
  switch (aType) {
    case TMsgDlgType::mtWarning: box->setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box->setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box->setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box->setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: break;
  }
  box->setText(QString::fromStdString(aMessage));
  const TMsgDlgBtn preferred = MessageDlgDefaultButton(aButtons);
  for (const TButtonKind& kind : kButtonKinds) {
    if (!aButtons.Contains(kind.fButton)) continue;
    const QString caption = QString::fromStdString(GetSnippetText(MsgDlgButtonSnippet(kind.fButton)));
    // A kind without a standard button gets one made from its caption, with the yes role.
    QPushButton* button = kind.fStandard != QMessageBox::NoButton ? box->addButton(kind.fStandard)
                                                                   : box->addButton(caption, QMessageBox::YesRole);
    // Replaces the caption Qt gave the standard button with the program's own translation.
    button->setText(caption);
    // The kind travels with the button, so MessageDlgLocalized can tell the clicked one without a
    // standard id, which mbAll does not have.
    button->setProperty(kButtonProperty, static_cast<int>(kind.fButton));
    if (kind.fButton == preferred) box->setDefaultButton(button);
  }
  return box;
}

TMsgDlgBtn MessageDlgLocalized(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons, int,
                               QWidget* aParent) {
  std::unique_ptr<QMessageBox> box = CreateMessageDlgLocalized(aMessage, aType, aButtons, aParent);
  box->exec();
  QAbstractButton* clicked = box->clickedButton();
  if (!clicked) return TMsgDlgBtn::mbCancel;
  return static_cast<TMsgDlgBtn>(clicked->property(kButtonProperty).toInt());
}

}  // namespace vf
