// The bracket markup built into the document a text browser shows: the
// paragraphs and styles of each markup case, links numbered in order, bad
// markup shown rather than refused; the link dispatch of the dialogs, the
// welcome dialog's setting and jumps, and the about box's crash keys.
#include "app/richtextdialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "shelltest.h"

namespace vf {
namespace {

// Each paragraph as "text" runs with their styles: "A|0 B|4" per line.
std::string MarkupParagraphs(const std::string& aMarkup, std::vector<std::pair<int, std::string>>* aLinks = nullptr) {
  QTextDocument document;
  TRichUBBParser parser(document);
  // The callback must be in place before Parse, which reports each link as it meets it.
  if (aLinks) parser.fOnRegisterURL = [aLinks](int aNumber, const std::string& aTarget) { aLinks->push_back({aNumber, aTarget}); };
  parser.LoadFromString(aMarkup);
  parser.Parse();
  std::string out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // The line break is added only once there is output, so empty paragraphs at the start leave no
    // trace, while one in the middle shows as an empty line, as in the [hr] case.
    if (!out.empty()) out += "\n";
    std::string line;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      // A fragment is a run of text with one character format, so a change of style begins a new
      // one. A run without the style property counts as style 0.
      const QTextFragment fragment = it.fragment();
      if (!line.empty()) line += " ";
      line += "<" + fragment.text().toStdString() + ">" +
              std::to_string(fragment.charFormat().property(kRichStyleProperty).toInt());
      // The anchor's address is the link's number and not its target, so "<here>4#0" is the text
      // "here" in style 4, leading to link 0.
      if (fragment.charFormat().isAnchor()) line += "#" + fragment.charFormat().anchorHref().toStdString();
    }
    out += line;
  }
  return out;
}

// Some results are easy to break: [br][br] gives a middle paragraph of one space, the text inside
// [b] is left out, and a line break at the very end adds no paragraph. In "a]b[/a]c" the "a"
// before the bracket is read as a link tag, so b becomes link 0.
TEST(RichMarkup, EachCaseGivesItsParagraphsAndStyles) {
  const struct {
    const char* Markup;
    const char* Paragraphs;
  } cases[] = {
      {"A[br][br]B", "<A>0\n< >0\n<B>0"},
      {"[h2]Title[/h2][br]Text", "<Title>2\n<Text>0"},
      {"See [a=T]here[/a].", "<See >0 <here>4#0 <.>0"},
      {"[b]bold[/b] x", "< x>0"},
      {"[li]one[li]two", "<\u2022 one>0\n<\u2022 two>0"},
      {"[h1]Big[/h1]  \n", "<Big>1 <  >0"},
      {"Text   ", "<Text   >0"},
      {"line1\r\nline2\nline3", "<line1>0\n<line2>0\n<line3>0"},
      {"x[hr]y", "<x>0\n\n<y>0"},
      // Unmatched brackets: the tag text is not shown, nothing is refused.
      {"a]b[/a]c", "<b>4#0 <c>0"},
      {"[/h2]x[", "<x[>0"},
      {"[", "<[>0"},
      {"]]]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Markup);
    EXPECT_EQ(MarkupParagraphs(c.Markup), c.Paragraphs);
  }
}

TEST(RichMarkup, LinksAndJumpsAreNumberedInOrder) {
  std::vector<std::pair<int, std::string>> links;
  MarkupParagraphs("[a=https://one.example/]one[/a] and [j=pdf]manual[/j], [a=mailto:x@y.example]mail[/a]", &links);
  // Links and jumps share one count from 0. A jump is stored with a "$" in front of its name,
  // which is how it is told from an address later.
  const std::vector<std::pair<int, std::string>> expected{
      {0, "https://one.example/"}, {1, "$pdf"}, {2, "mailto:x@y.example"}};
  EXPECT_EQ(links, expected);
}

// A dialog with fixed content that records its jumps.
class TRecordingRichDialog : public TRichViewDialog {
public:
  std::string fContent;
  std::vector<std::string> fJumps;
  using TRichViewDialog::TRichViewDialog;

protected:
  std::string GetContentText() const override { return fContent; }
  // Keeps the name without the "$", so a test can see which jumps were asked for without anything
  // being opened.
  void ExecuteJump(const std::string& aName) override { fJumps.push_back(aName); }
};

TEST(RichDialog, OnlyWebAndMailLinksOpenAndOnlyOnAClick) {
  test::EnsureShellApplication();
  std::vector<std::string> opened;
  auto saved = TRichViewDialog::UrlOpener();
  // The opener is shared by all dialogs, so the test puts its own in place to keep real programs
  // from starting. It refers to the local list, which is why the saved one is put back at the end.
  TRichViewDialog::UrlOpener() = [&](const std::string& aUrl) {
    opened.push_back(aUrl);
    return true;
  };
  TRecordingRichDialog dialog;
  dialog.fContent =
      "[a=https://www.example.org/x]web[/a] [a=http://a.example/]plain[/a] [a=mailto:team@example.org]mail[/a] "
      "[a=file:///etc/passwd]file[/a] [a=javascript:alert(1)]script[/a] [a=/usr/bin/xterm]program[/a] "
      "[j=pdf]jump[/j] [a=]empty[/a]";
  dialog.ParseContent();
  EXPECT_TRUE(opened.empty()) << "nothing opens before a click";
  ASSERT_EQ(dialog.URLs().size(), 8);
  // There are eight links, 0 to 7, so 8 and 9 lie past the end and must do nothing. The file,
  // script, program and empty targets are registered too, but a click on them opens nothing.
  for (int n = 0; n < 10; ++n) dialog.LinkClicked(n);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.example.org/x", "http://a.example/", "mailto:team@example.org"}));
  EXPECT_EQ(dialog.fJumps, std::vector<std::string>{"pdf"});
  // A click in the browser reaches the same dispatch.
  opened.clear();
  // The browser passes on the anchor's address, which is the link number as text, so "0" means the
  // first link.
  emit dialog.Content()->anchorClicked(QUrl(QStringLiteral("0")));
  EXPECT_EQ(opened.size(), 1u);
  TRichViewDialog::UrlOpener() = saved;
}

TEST(WelcomeDialog, ItsCheckBoxIsTheSettingAndOnlyPdfAndHelpJump) {
  test::EnsureShellApplication();
  AppSettings().OnStartupShowWelcome = true;
  // Created with new and never deleted here, because the dialog frees itself when it is closed.
  // The QPointer below turns null when that has happened.
  auto* form = new TWelcomeForm;
  EXPECT_EQ(form->windowTitle(), "Welcome to Vellumforge");
  EXPECT_TRUE(form->cbShowStartup->isChecked());
  int pdf = 0, help = 0;
  form->fOpenUserManual = [&] { ++pdf; };
  form->fOpenHelp = [&] { ++help; };
  const QStringList urls = form->URLs();
  // Only the jumps are clicked, since a click on a web or mail link would go to the real opener.
  for (int n = 0; n < urls.size(); ++n)
    if (urls[n].startsWith(QLatin1Char('$'))) form->LinkClicked(n);
  EXPECT_EQ(pdf, 1);
  EXPECT_EQ(help, 1);
  EXPECT_TRUE(form->Content()->toPlainText().contains(
      "Thank you for using the most advanced and easiest to use font editor on the market today!"));
  for (const char* heading : {"User Manual and Tutorials", "FAQ", "Forum", "Email Support"})
    EXPECT_TRUE(form->Content()->toPlainText().contains(QString::fromLatin1(heading))) << heading;
  form->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
  test::GrabForLook(*form, QStringLiteral("welcome-dialog"));
  form->cbShowStartup->setChecked(false);
  QPointer<TWelcomeForm> guard(form);
  form->btnClose->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000)) << "closing frees the dialog";
  // Checked only after the dialog is gone, so the choice must have been stored by then. The next
  // line restores the setting for other tests.
  EXPECT_FALSE(AppSettings().OnStartupShowWelcome);
  AppSettings().OnStartupShowWelcome = true;
}

TEST(AboutDialog, TheCrashButtonNeedsBothKeysInARow) {
  test::EnsureShellApplication();
  TAboutDialog about;
  about.SetCredits(TAbstractAboutDialog::CreditsText());
  EXPECT_EQ(about.windowTitle(), "About Vellumforge");
  EXPECT_TRUE(about.lblVersion->text().startsWith("Version "));
  // The dialog must be shown first: isVisible is false for each child of a hidden window, and the
  // checks for a hidden button would then prove nothing.
  about.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&about));
  QTest::keyClick(&about, Qt::Key_7);
  // The 5 breaks the row, so the 3 after it does not count, and neither does a second 3 alone.
  // Only 7 followed directly by 3 shows the button.
  QTest::keyClick(&about, Qt::Key_5);
  QTest::keyClick(&about, Qt::Key_3);
  EXPECT_FALSE(about.btnCrash->isVisible());
  QTest::keyClick(&about, Qt::Key_3);
  EXPECT_FALSE(about.btnCrash->isVisible());
  QTest::keyClick(&about, Qt::Key_7);
  QTest::keyClick(&about, Qt::Key_3);
  EXPECT_TRUE(about.btnCrash->isVisible());
  ASSERT_NE(about.imgCredits->pixmap().height(), 0);
  test::GrabForLook(about, QStringLiteral("about-dialog"));
}

}  // namespace
}  // namespace vf
