/*
 * Builds the welcome and about dialogs and the small markup parser behind the first of them.
 * TRichUBBParser turns text with tags in square brackets into a QTextDocument and numbers its
 * links. TRichViewDialog shows that document, keeps the link targets by number and sends a click
 * either to a jump inside the program or to the replaceable URL opener. Its content comes from a
 * virtual method, so parsing has to start in the finished class's constructor or later. The about
 * dialog shares the URL opener, but draws its credits as a picture instead of using the parser.
 */
#include "app/richtextdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "app/versioninfo.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/systemutils.h"
#include "foundation/ui/weblinks.h"

namespace vf {

namespace {

const char* const kRichCrashMessage = "We hope you enjoyed clicking this crash button";
const char* const kRichProductName = "Vellumforge";
const char* const kRichWebSite = "https://www.quillstone.example/";

// Empty text counts as blank, so Parse() adds nothing when the content ends with a tag.
bool RichBlank(const std::string& aText) {
  return std::all_of(aText.begin(), aText.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The search goes on behind the inserted text, so aTo may contain aFrom. aFrom must not be empty,
// or the loop would never end.
void RichReplaceAll(std::string& aText, const std::string& aFrom, const std::string& aTo) {
  for (size_t at = aText.find(aFrom); at != std::string::npos; at = aText.find(aFrom, at + aTo.size()))
    aText.replace(at, aFrom.size(), aTo);
}

// Sizes follow aBase: with 10 points a first heading gets 16 and a second heading 12. The style's
// number is stored as a property, so it can be read back from the document.
QTextCharFormat RichStyleFormat(TRichTextStyle aStyle, double aBase) {
  QTextCharFormat format;
  format.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  format.setProperty(kRichStyleProperty, static_cast<int>(aStyle));
  format.setForeground(QColor(Qt::black));
  switch (aStyle) {
    case rtsBody: format.setFontPointSize(aBase); break;
    case rtsHeading1:
      format.setFontPointSize(aBase * 1.6);
      format.setFontWeight(QFont::Bold);
      break;
    case rtsHeading2:
      format.setFontPointSize(aBase * 1.2);
      format.setFontWeight(QFont::Bold);
      format.setForeground(QColor(0, 0, 128));
      break;
    case rtsEmphasis:
      format.setFontPointSize(aBase * 1.2);
      format.setFontItalic(true);
      format.setForeground(QColor(128, 0, 0));
      break;
    case rtsLink:
      format.setFontPointSize(aBase);
      format.setForeground(QColor(0, 0, 255));
      format.setFontUnderline(true);
      // Marks the text as an anchor; AddText adds the link number that a click reports.
      format.setAnchor(true);
      break;
  }
  return format;
}

// Total physical memory from the kernel's table; 0 when unreadable.
int64_t RichPhysicalMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  int64_t value = 0;
  std::string unit;
  // Reads an entry as three words, name, number and unit. "MemTotal: 16384 kB" gives 16384 * 1024
  // = 16777216 bytes.
  while (in >> key >> value >> unit)
    if (key == "MemTotal:") return value * 1024;
  return 0;
}

}  // namespace

std::string TStringStack::Pop() {
  // An empty stack gives an empty string, so a closing tag without its opening one does no harm
  // here.
  if (fItems.empty()) return {};
  std::string last = std::move(fItems.back());
  fItems.pop_back();
  return last;
}

// ---- parser ----

TRichUBBParser::TRichUBBParser(QTextDocument& aDocument) : fDocument(aDocument), fCursor(&aDocument) {}

void TRichUBBParser::NewParagraph() {
  // A new document already has one empty block. The first call therefore just counts, and a block
  // is inserted from the second call on.
  if (fParagraphs++ > 0) fCursor.insertBlock();
}

// A line break is kept pending in fNeedNewline and carried out when text follows, so breaks at the
// end of the content leave no empty paragraph for the last one.
void TRichUBBParser::AddText(const std::string& aText, TRichTextStyle aStyle, int aLinkNumber) {
  if (fNeedNewline) {
    if (aText.empty()) return;
    NewParagraph();
    fNeedNewline = false;
  } else if (fParagraphs == 0) {
    fParagraphs = 1;
  }
  QTextCharFormat format = RichStyleFormat(aStyle, fBaseSize);
  // The address of the link is its number, not its target. LinkClicked looks the target up by that
  // number.
  if (aLinkNumber >= 0) format.setAnchorHref(QString::number(aLinkNumber));
  fCursor.insertText(QString::fromStdString(aText), format);
}

// Walks the text once, with start at the last bracket or just behind the last tag. In
// "[h2]FAQ[/h2]", the bracket at 7 puts "FAQ" into fBuffer, and the one at 11 closes the tag,
// which writes the buffer as a heading. Text inside an element must not contain another tag or a
// line break, since fBuffer holds just the text since the last bracket: "[h2]a[br]b[/h2]" shows
// "b".
void TRichUBBParser::Parse() {
  // The whole state is reset, because the same document is parsed again after a change of
  // language.
  fDocument.clear();
  fCursor = QTextCursor(&fDocument);
  fStack.Clear();
  fBuffer.clear();
  fElemOpen = false;
  fNeedNewline = true;
  fParagraphs = 0;
  fLinkCounter = 0;
  std::string content = fContent;
  // The pair goes first; replacing "\n" alone would leave the "\r" in the text.
  RichReplaceAll(content, "\r\n", "[br]");
  RichReplaceAll(content, "\n", "[br]");
  size_t start = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '[') {
      fBuffer = content.substr(start, i - start);
      // Inside an open element the text waits in fBuffer, because its style is applied by the
      // closing tag.
      if (!fElemOpen) AddText(fBuffer, rtsBody);
      start = i;
    } else if (content[i] == ']') {
      // The tag is the text between the bracket at the start position (or,
      // for an unmatched bracket, the character there) and this one.
      const std::string tag = i > start ? content.substr(start + 1, i - start - 1) : std::string();
      start = i + 1;
      if (!tag.empty() && tag[0] == '/')
        CloseTag(tag.substr(1));
      else
        OpenTag(tag);
    }
  }
  // Takes what follows the last tag. An opening bracket that is never closed ends up here as text:
  // "abc[x" shows "abc" and then "[x".
  fBuffer = start < content.size() ? content.substr(start) : std::string();
  if (!RichBlank(fBuffer)) AddText(fBuffer, rtsBody);
}

void TRichUBBParser::OpenTag(const std::string& aTag) {
  if (aTag.rfind("a=", 0) == 0) {
    // The target is pushed before the tag name, and CloseTag pops them in the opposite order. Both
    // pushes and both pops have to stay matched.
    fStack.Push(aTag.substr(2));
    fStack.Push("a");
    fElemOpen = true;
  } else if (aTag.rfind("j=", 0) == 0) {
    // The "$" in front tells LinkClicked that this is a jump inside the program and not an
    // address.
    fStack.Push("$" + aTag.substr(2));
    fStack.Push("j");
    fElemOpen = true;
  } else if (aTag.rfind("control=", 0) == 0) {
    // Without a handler, or when it returns null, the tag shows nothing. TRichViewDialog sets no
    // such handler.
    QWidget* control = fOnNeedControl ? fOnNeedControl(aTag.substr(8)) : nullptr;
    if (control) {
      // A picture of the control stands in the text where the tag was.
      if (fNeedNewline) {
        NewParagraph();
        fNeedNewline = false;
      }
      const QImage image = control->grab().toImage();
      const QString name = QStringLiteral("control:%1").arg(QString::fromStdString(aTag.substr(8)));
      // The picture must be stored under the same name as the image format uses below, since the
      // document finds it by that name.
      fDocument.addResource(QTextDocument::ImageResource, QUrl(name), image);
      QTextImageFormat format;
      format.setName(name);
      fCursor.insertImage(format);
    }
  } else if (aTag == "br") {
    // A break that meets a pending one makes an empty line: "a", two breaks and "b" give three
    // paragraphs, the middle one holding a single space.
    if (fNeedNewline) {
      NewParagraph();
      fCursor.insertText(QStringLiteral(" "), RichStyleFormat(rtsBody, fBaseSize));
    }
    fNeedNewline = true;
  } else if (aTag == "li") {
    NewParagraph();
    fCursor.insertText(QStringLiteral("\u2022 "), RichStyleFormat(rtsBody, fBaseSize));
    // Cleared so that the item's text follows the bullet on the same line.
    fNeedNewline = false;
  } else if (aTag == "hr") {
    NewParagraph();
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    fCursor.setBlockFormat(rule);
    fNeedNewline = true;
  } else {
    // Headings come here; CloseTag picks their style from the name in the closing tag.
    fStack.Push(aTag);
    fElemOpen = true;
  }
}

void TRichUBBParser::CloseTag(const std::string& aTag) {
  fElemOpen = false;
  if (aTag == "a" || aTag == "j") {
    fStack.Pop();
    const std::string target = fStack.Pop();
    // The text, the registration and the counter have to stay in this order, so that the number in
    // the document and the number of the target are the same.
    AddText(fBuffer, rtsLink, fLinkCounter);
    if (fOnRegisterURL) fOnRegisterURL(fLinkCounter, target);
    ++fLinkCounter;
  } else if (aTag == "h1") {
    AddText(fBuffer, rtsHeading1);
    fStack.Pop();
  } else if (aTag == "h2") {
    AddText(fBuffer, rtsHeading2);
    fStack.Pop();
  }
}

// ---- rich-text dialog ----

std::function<bool(const std::string& aUrl)>& TRichViewDialog::UrlOpener() {
  static std::function<bool(const std::string&)> opener = [](const std::string& aUrl) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(aUrl)));
  };
  return opener;
}

// Builds the window but doesn't parse. During this constructor a virtual call would not yet reach
// the derived class's content text.
TRichViewDialog::TRichViewDialog(QWidget* aOwner) : TQSBaseForm(aOwner) {
  auto* background = new QWidget(this);
  background->setObjectName(QStringLiteral("pnlBackground"));
  background->setAutoFillBackground(true);
  // The colours are fixed because the parser's black, dark blue, dark red and blue text doesn't
  // follow the desktop's palette and would be hard to read on a dark one.
  QPalette white = background->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  white.setColor(QPalette::Text, Qt::black);
  background->setPalette(white);
  imgHeader = new QLabel(background);
  imgHeader->setObjectName(QStringLiteral("imgHeader"));
  imgHeader->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(QSize(240, 60)));
  imgHeader->setAlignment(Qt::AlignCenter);
  rvContent = new QTextBrowser(background);
  rvContent->setObjectName(QStringLiteral("rvContent"));
  // The browser must not follow links itself: their addresses are bare numbers that mean something
  // to LinkClicked alone.
  rvContent->setOpenLinks(false);
  rvContent->setOpenExternalLinks(false);
  rvContent->setFrameShape(QFrame::NoFrame);
  // With no scroll bar, FitHeight has to make the window tall enough to show the text.
  rvContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rvContent->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  rvContent->setContentsMargins(10, 0, 10, 0);
  rvContent->setPalette(white);
  connect(rvContent, &QTextBrowser::anchorClicked, this, [this](const QUrl& aUrl) {
    bool ok = false;
    const int number = aUrl.toString().toInt(&ok);
    if (ok) LinkClicked(number);
  });
  auto* inner = new QVBoxLayout(background);
  inner->setContentsMargins(0, 8, 0, 0);
  inner->addWidget(imgHeader);
  inner->addWidget(rvContent, 1);
  // Has to stay a QVBoxLayout, because TAbstractWelcomeDialog casts it to one to add its row of
  // buttons.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(background, 1);
  resize(520, 560);
}

void TRichViewDialog::LanguageChanged(const std::string& aLang) {
  TQSBaseForm::LanguageChanged(aLang);
  ParseContent();
}

void TRichViewDialog::ParseContent() {
  TRichUBBParser parser(*rvContent->document());
  // Emptied before parsing, as the parser numbers the links from 0 again and old targets would
  // otherwise remain behind the new ones.
  fURLs.clear();
  parser.fOnRegisterURL = [this](int aNumber, const std::string& aTarget) {
    while (fURLs.size() <= aNumber) fURLs << QString();
    // The loop above extends the list until the index exists, so this assignment stays within its
    // bounds.
    fURLs[aNumber] = QString::fromStdString(aTarget);
  };
  parser.LoadFromString(GetContentText());
  parser.Parse();
  // The height depends on the finished document, so this comes after the parsing.
  FitHeight();
}

void TRichViewDialog::FitHeight() {
  // Shrink while everything shows and the form is higher than 300 pixels,
  // grow while something is hidden and the screen has room; then 20 more.
  const double scale = logicalDpiY() / 96.0;
  // 300 pixels at 96 dpi; at 144 dpi the scale is 1.5 and the minimum 450.
  const int least = static_cast<int>(300 * scale);
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int most = screen ? screen->availableGeometry().height() - 100 : 1000;
  auto contentHidden = [this] {
    rvContent->document()->setTextWidth(rvContent->viewport()->width() > 0 ? rvContent->viewport()->width()
                                                                            : width() - 20);
    return rvContent->document()->size().height() > rvContent->viewport()->height();
  };
  // The part of the window's height that is not text: header picture, margins and whatever a
  // derived dialog has added below.
  const int chrome = height() - rvContent->viewport()->height();
  const int needed = static_cast<int>(std::ceil(rvContent->document()->size().height()));
  (void)contentHidden;
  // With 120 pixels around the text and 350 for the text, h is 470 and the window becomes 490
  // high. The inner max keeps the upper limit from falling below the lower one on a small screen,
  // which std::clamp doesn't allow.
  int h = std::clamp(chrome + needed, least, std::max(least, most));
  // Never beyond the work area, however small the screen.
  const QSize room = screen ? screen->availableGeometry().size() - QSize(40, 60) : QSize(4000, 4000);
  resize(std::min(width(), room.width()), std::min(h + 20, room.height()));
}

void TRichViewDialog::LinkClicked(int aNumber) {
  // The number comes from the text of an address, so it is checked against the list before use.
  if (aNumber < 0 || aNumber >= fURLs.size()) return;
  const std::string target = fURLs[aNumber].toStdString();
  // Guards the access to the first character below; a tag with nothing after its "=" gives such an
  // empty target.
  if (target.empty()) return;
  if (target[0] == '$')
    ExecuteJump(target.substr(1));
  else
    OpenLink(target);
}

void TRichViewDialog::OpenLink(const std::string& aTarget) {
  // Only web and mail links leave the program; nothing is started.
  const std::optional<QUrl> url = SafeLinkUrl(QString::fromStdString(aTarget));
  // The opener gets the address that SafeLinkUrl returned, not the raw target. Without a result
  // nothing is opened.
  if (url && UrlOpener()) UrlOpener()(url->toString().toStdString());
}

// ---- welcome ----

TAbstractWelcomeDialog::TAbstractWelcomeDialog(QWidget* aOwner) : TRichViewDialog(aOwner) {
  setObjectName(QStringLiteral("WelcomeForm"));
  setWindowTitle(QStringLiteral("Welcome to ") + QString::fromLatin1(kRichProductName));
  // The dialog deletes itself when closed, so it has to be created with new and must not be used
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  cbShowStartup = new QCheckBox(
      QStringLiteral("Show this Welcome dialog next time you start ") + QString::fromLatin1(kRichProductName), this);
  cbShowStartup->setObjectName(QStringLiteral("cbShowStartup"));
  cbShowStartup->setChecked(AppSettings().OnStartupShowWelcome);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(10, 6, 10, 10);
  row->addWidget(cbShowStartup, 1);
  row->addWidget(btnClose);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  // A default that can be replaced. fOpenHelp gets no value here, and while it is empty the help
  // link does nothing.
  fOpenUserManual = [] { TSystemUtils::OpenUserManualPDF(); };
}

// Saving here covers every way of closing the dialog. The check box still exists at this point,
// because Qt deletes child widgets later, in the base class's destructor.
TAbstractWelcomeDialog::~TAbstractWelcomeDialog() { AppSettings().OnStartupShowWelcome = cbShowStartup->isChecked(); }

// The names are those that follow "j=" in the content, compared exactly. An unknown name is
// ignored.
void TAbstractWelcomeDialog::ExecuteJump(const std::string& aName) {
  if (aName == "pdf") {
    if (fOpenUserManual) fOpenUserManual();
  } else if (aName == "help") {
    if (fOpenHelp) fOpenHelp();
  }
}

// Parsing may start here, since the virtual call now reaches this class's own text.
TWelcomeForm::TWelcomeForm(QWidget* aOwner) : TAbstractWelcomeDialog(aOwner) { ParseContent(); }

std::string TWelcomeForm::GetContentText() const {
  // The line ends become breaks, so an empty line in the text shows as one in the dialog. A
  // heading or link must stay free of line ends, and the names after "j=" must match ExecuteJump.
  return "Thank you for using the most advanced and easiest to use font editor on the market today!\n"
         "\n"
         "[h2]User Manual and Tutorials[/h2]\n"
         "Learn how to use the program in the [j=help]help system[/j], read the tutorials [a="
         "https://www.quillstone.example/vellumforge/support/]online[/a] or download the "
         "[j=pdf]printable PDF manual[/j].\n"
         "\n"
         "[h2]FAQ[/h2]\n"
         "Answers to the questions asked most are [a=https://www.quillstone.example/vellumforge/faq/]here[/a].\n"
         "\n"
         "[h2]Forum[/h2]\n"
         "Meet other type designers in our [a=https://forum.quillstone.example/]forum[/a].\n"
         "\n"
         "[h2]Email Support[/h2]\n"
         "Still stuck? Please [a=mailto:support@quillstone.example]email our support team[/a].";
}

// ---- about ----

std::string TAbstractAboutDialog::CreditsText() {
  return "This program is built with these open-source libraries; our thanks go to their authors:\n"
         "Qt - https://www.qt.io/\n"
         "QScintilla - https://www.riverbankcomputing.com/software/qscintilla/\n"
         "FreeType - https://freetype.org/\n"
         "fontconfig - https://www.freedesktop.org/wiki/Software/fontconfig/\n"
         "zlib - https://zlib.net/\n"
         "Brotli - https://github.com/google/brotli\n"
         "pugixml - https://pugixml.org/\n"
         "JSON for Modern C++ - https://github.com/nlohmann/json\n"
         "OpenSSL - https://www.openssl.org/";
}

TAbstractAboutDialog::TAbstractAboutDialog(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName(QStringLiteral("AboutDialog"));
  setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(kRichProductName));
  // The title bar gets no close button of its own; btnClose accepts the dialog.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto label = [this](const char* aName) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(aName));
    l->setAlignment(Qt::AlignHCenter);
    return l;
  };
  lblAppName = label("lblAppName");
  lblVersion = label("lblVersion");
  lblCopyright = label("lblCopyright");
  lblWinVersion = label("lblWinVersion");
  lblMemory = label("lblMemory");
  llblDomainName = label("llblDomainName");
  TVersionInfo info;
  ReadVersionInfo(&OwnVersionResource(), info);
  const TVersionRec& v = info.FileVersionEx;
  lblAppName->setText(QString::fromLatin1(kRichProductName));
  lblVersion->setText(QStringLiteral("Version %1.%2.%3.%4 (%5)")
                          .arg(v.Major)
                          .arg(v.Minor)
                          .arg(v.Release)
                          .arg(v.Build)
                          .arg(sizeof(void*) == 8 ? QStringLiteral("64-bit") : QStringLiteral("32-bit")));
  lblCopyright->setText(QString::fromStdString(info.LegalCopyright));
  lblWinVersion->setText(QSysInfo::prettyProductName());
  lblMemory->setText(QStringLiteral("Physical memory available to the system: ") +
                     QString::fromStdString(FormatByteSize(RichPhysicalMemory())));
  // The link holds the full address, while the visible text is just its host name.
  llblDomainName->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(QString::fromLatin1(kRichWebSite), QUrl(QString::fromLatin1(kRichWebSite)).host()));
  llblDomainName->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(llblDomainName, &QLabel::linkActivated, this, [](const QString& aLink) {
    if (TRichViewDialog::UrlOpener()) TRichViewDialog::UrlOpener()(aLink.toStdString());
  });
  // Created without a parent, because setWidget below hands its ownership to the scroll area.
  imgCredits = new QLabel;
  imgCredits->setObjectName(QStringLiteral("imgCredits"));
  sbCredits = new QScrollArea(this);
  sbCredits->setObjectName(QStringLiteral("sbCredits"));
  sbCredits->setWidget(imgCredits);
  // The label keeps the size that DrawCredits gives it, so long credits scroll down instead of
  // being squeezed into the 90 pixels.
  sbCredits->setWidgetResizable(false);
  sbCredits->setFixedHeight(90);
  sbCredits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  btnCrash = new QPushButton(QStringLiteral("Crash"), this);
  btnCrash->setObjectName(QStringLiteral("btnCrash"));
  btnCrash->hide();
  // Keeps the Enter key from pressing this button through Qt's automatic default, even when it has
  // become visible.
  btnCrash->setAutoDefault(false);
  connect(btnCrash, &QPushButton::clicked, this, [] {
    try {
      // Thrown and caught inside the slot, because an exception must not pass through Qt's signal
      // handling. The handler still receives a real exception object.
      throw std::runtime_error(kRichCrashMessage);
    } catch (...) {
      TExceptionHandler::HandleApplicationException(std::current_exception());
    }
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  // The order of this list is the order of the labels from top to bottom.
  for (QWidget* w : std::initializer_list<QWidget*>{lblAppName, lblVersion, lblCopyright, lblWinVersion, lblMemory,
                                                    llblDomainName})
    layout->addWidget(w);
  layout->addSpacing(8);
  layout->addWidget(sbCredits);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCrash);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  resize(480, 360);
  LayoutLabels();
}

void TAbstractAboutDialog::SetCredits(const std::string& aCredits) {
  fCredits = aCredits;
  DrawCredits();
}

void TAbstractAboutDialog::ShowModalEx(const std::string& aCredits, QWidget* aOwner) {
  TAboutDialog dialog(aOwner);
  // Set before exec(), so the text is there when showEvent draws the credits at their final width.
  dialog.SetCredits(aCredits);
  dialog.exec();
}

// The sizes are taken from the form's font, not from the labels' own, so repeated calls don't make
// them grow. A font height of 16 gives 24 pixels for the name and 19 for the version.
void TAbstractAboutDialog::LayoutLabels() {
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(static_cast<int>(std::lround(QFontMetrics(font()).height() * 1.5)));
  lblAppName->setFont(bold);
  QFont larger = font();
  larger.setPixelSize(static_cast<int>(std::lround(QFontMetrics(font()).height() * 1.2)));
  lblVersion->setFont(larger);
  lblCopyright->setFont(larger);
  DrawCredits();
}

void TAbstractAboutDialog::DrawCredits() {
  QFont creditsFont(QStringLiteral("Arial"));
  // Four fifths of the form's size, so 10 points become 8. The lower limit of 1 is needed because
  // Qt refuses a point size of 0 or less.
  creditsFont.setPointSize(std::max(1, static_cast<int>(std::lround(font().pointSizeF() * 0.8))));
  creditsFont.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(creditsFont);
  const QString text = QString::fromStdString(fCredits);
  const int w = std::max(1, sbCredits->viewport()->width());
  // Measures the height of the wrapped text at this width. Font, width and flags must match those
  // of drawText below, or the last lines could be cut off.
  const QRect bounds = metrics.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
  // A pixmap without width or height is null and can't be painted on, so empty credits still get a
  // height of 1.
  QPixmap pixmap(w, std::max(1, bounds.height()));
  pixmap.fill(palette().color(QPalette::Button));
  QPainter painter(&pixmap);
  painter.setFont(creditsFont);
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(QRect(0, 0, w, bounds.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
  // Painting has to end before the pixmap is handed to the label.
  painter.end();
  imgCredits->setPixmap(pixmap);
  imgCredits->resize(pixmap.size());
}

void TAbstractAboutDialog::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  // The viewport has its laid-out width by now, while the drawing made in the constructor used an
  // earlier one.
  LayoutLabels();
}

void TAbstractAboutDialog::mousePressEvent(QMouseEvent* aEvent) {
  TQSBaseForm::mousePressEvent(aEvent);
  LayoutLabels();
}

void TAbstractAboutDialog::keyPressEvent(QKeyEvent* aEvent) {
  // The second key shows the button only right after the first.
  const bool wasFirst = fCrashCount;
  // Set anew by each key press, so another key in between, a modifier such as Shift included,
  // breaks the sequence and the first key has to be pressed again.
  fCrashCount = aEvent->key() == kCrashKey1;
  if (aEvent->key() == kCrashKey2 && wasFirst) btnCrash->show();
  TQSBaseForm::keyPressEvent(aEvent);
}

}  // namespace vf
