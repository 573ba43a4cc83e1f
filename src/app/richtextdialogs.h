// Formatted information dialogs: the bracket markup ("[h2]Title[/h2]",
// "[a=https://...]text[/a]", "[j=name]text[/j]", "[br]", "[li]", "[hr]")
// turned into a rich-text document, the base dialog that shows such a text
// and follows its links, the welcome dialog and the about box.
#pragma once

#include <QStringList>
#include <QTextCursor>

#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/baseform.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextBrowser;
class QTextDocument;

namespace vf {

// A stack of texts: Pop and Peek of an empty stack give an empty text.
class TStringStack {
public:
  void Push(const std::string& aText) { fItems.push_back(aText); }
  std::string Pop();
  std::string Peek() const { return fItems.empty() ? std::string() : fItems.back(); }
  bool Empty() const { return fItems.empty(); }
  void Clear() { fItems.clear(); }

private:
  std::vector<std::string> fItems;
};

// The text styles of the markup: each run of the document carries its style
// number in the character format property kRichStyleProperty.
enum TRichTextStyle { rtsBody = 0, rtsHeading1 = 1, rtsHeading2 = 2, rtsEmphasis = 3, rtsLink = 4 };
inline constexpr int kRichStyleProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1

class TRichUBBParser {
public:
  explicit TRichUBBParser(QTextDocument& aDocument);
  void LoadFromString(const std::string& aContent) { fContent = aContent; }
  // Clears the document and converts the markup; never refuses it.
  void Parse();

  // Called for each link with its number (from 0) and target.
  std::function<void(int aLinkNumber, const std::string& aTarget)> fOnRegisterURL;
  // Asked for an embedded control; its picture is put into the text.
  std::function<QWidget*(const std::string& aName)> fOnNeedControl;
  // The base size of body text in points (the others scale with it).
  double fBaseSize = 10;

private:
  void OpenTag(const std::string& aTag);
  void CloseTag(const std::string& aTag);
  void AddText(const std::string& aText, TRichTextStyle aStyle, int aLinkNumber = -1);
  void NewParagraph();

  QTextDocument& fDocument;
  QTextCursor fCursor;
  std::string fContent;
  TStringStack fStack;
  std::string fBuffer;
  bool fElemOpen = false;
  bool fNeedNewline = true;
  int fParagraphs = 0;
  int fLinkCounter = 0;
};

// A dialog showing a markup text with links: http, https and mailto links
// open in the desktop's handler, jump links ("[j=name]") go to ExecuteJump.
class TRichViewDialog : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TRichViewDialog(QWidget* aOwner = nullptr);
  void LanguageChanged(const std::string& aLang) override;
  // Parses the content again and fits the height.
  void ParseContent();
  // Follows link aNumber as a click does.
  void LinkClicked(int aNumber);
  QTextBrowser* Content() const { return rvContent; }
  const QStringList& URLs() const { return fURLs; }

  // Where links go: the desktop's handler unless replaced (tests).
  static std::function<bool(const std::string& aUrl)>& UrlOpener();

protected:
  virtual void OpenLink(const std::string& aTarget);
  virtual void ExecuteJump(const std::string& aName) { (void)aName; }
  virtual std::string GetContentText() const { return {}; }
  void FitHeight();

  QLabel* imgHeader = nullptr;
  QTextBrowser* rvContent = nullptr;
  QStringList fURLs;
};

class TAbstractWelcomeDialog : public TRichViewDialog {
  Q_OBJECT
public:
  explicit TAbstractWelcomeDialog(QWidget* aOwner = nullptr);
  ~TAbstractWelcomeDialog() override;
  virtual void Initialize() {}
  QCheckBox* cbShowStartup = nullptr;
  QPushButton* btnClose = nullptr;
  // The help's table of contents and the user manual.
  std::function<void()> fOpenHelp;
  std::function<void()> fOpenUserManual;

protected:
  void ExecuteJump(const std::string& aName) override;
};

class TWelcomeForm : public TAbstractWelcomeDialog {
  Q_OBJECT
public:
  explicit TWelcomeForm(QWidget* aOwner = nullptr);

protected:
  std::string GetContentText() const override;
};

class TAbstractAboutDialog : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TAbstractAboutDialog(QWidget* aOwner = nullptr);
  void SetCredits(const std::string& aCredits);
  // Shows the about box modally with aCredits.
  static void ShowModalEx(const std::string& aCredits, QWidget* aOwner = nullptr);
  // The credits of the libraries the program uses.
  static std::string CreditsText();

  QLabel* lblAppName = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblCopyright = nullptr;
  QLabel* lblWinVersion = nullptr;
  QLabel* lblMemory = nullptr;
  QLabel* llblDomainName = nullptr;
  QLabel* imgCredits = nullptr;
  QScrollArea* sbCredits = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnCrash = nullptr;
  // The two keys that show the crash button when typed one after the other.
  static constexpr int kCrashKey1 = Qt::Key_7;
  static constexpr int kCrashKey2 = Qt::Key_3;

protected:
  void keyPressEvent(QKeyEvent* aEvent) override;
  void showEvent(QShowEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;

private:
  void LayoutLabels();
  void DrawCredits();
  bool fCrashCount = false;
  std::string fCredits;
};

class TAboutDialog : public TAbstractAboutDialog {
  Q_OBJECT
public:
  using TAbstractAboutDialog::TAbstractAboutDialog;
};

}  // namespace vf
