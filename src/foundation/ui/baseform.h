// TQSBaseForm: the base of every dialog. A base form is localized before it is
// first shown (or when Localize is called earlier) and follows every later
// language switch: the switch re-localizes it and then calls LanguageChanged,
// where a descendant refreshes the texts it sets in code. TQSBaseFrame does the
// same for a reusable panel placed on forms. MessageDlgLocalized shows a
// message box whose buttons carry their translated captions.
#pragma once

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>

#include "foundation/languagemanager.h"

class QMessageBox;

namespace vf {

class TQSBaseForm : public QDialog {
  Q_OBJECT
public:
  explicit TQSBaseForm(QWidget* aOwner = nullptr);
  ~TQSBaseForm() override;

  // Called after every language switch, after the form was re-localized.
  virtual void LanguageChanged(const std::string& aLang);
  // Localizes the form now (only the first call does anything).
  void Localize();

protected:
  bool event(QEvent* aEvent) override;

private:
  bool fLocalized = false;
};

class TQSBaseFrame : public QWidget {
  Q_OBJECT
public:
  explicit TQSBaseFrame(QWidget* aParent = nullptr);
  ~TQSBaseFrame() override;
  virtual void LanguageChanged(const std::string& aLang);

protected:
  // A frame not yet localized with its form localizes itself when polished.
  bool event(QEvent* aEvent) override;
};

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The default button: OK, else yes, else retry (the box chooses when none is there).
TMsgDlgBtn MessageDlgDefaultButton(TMsgDlgButtons aButtons);
// The message box, not yet shown (for callers that show it themselves).
std::unique_ptr<QMessageBox> CreateMessageDlgLocalized(const std::string& aMessage, TMsgDlgType aType,
                                                       TMsgDlgButtons aButtons, QWidget* aParent = nullptr);
// Shows the box modally and returns the button that closed it (cancel when it
// was closed otherwise). The help context is kept for callers; no help is shown.
TMsgDlgBtn MessageDlgLocalized(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons,
                               int aHelpContext = 0, QWidget* aParent = nullptr);

}  // namespace vf
