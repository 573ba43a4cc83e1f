// TInstalledFontsForm: picks installed fonts to open. The list comes from the
// process-wide installed-fonts list, rescanned in the background each time the
// dialog opens; the dialog shows the scan's progress, refills as results
// arrive, filters by family name, sorts by any column and previews the chosen
// font. The caller calls Initialize, shows the dialog and after OK calls
// Finalize and opens FontItems(). The same module holds the program's web
// links.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "foundation/ui/baseform.h"

namespace vf {

class TFontItem;

inline constexpr const char* kInstalledFontsPositionKey =
    "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Open Installed Fonts";

// The columns, in order.
enum TInstalledFontsFormColumn { ifcolIcon, ifcolFamily, ifcolStyle, ifcolFileName, ifcolSize, ifcolFolder, ifcolCount };

// The column widths of an InstalledFontsColumns value ("1," then one width
// per column); empty for another version, a wrong count or a bad number.
std::vector<int> ParseInstalledFontsColumns(const std::string& aValue);
// aPath shortened to fit aWidth pixels of aMetrics: leading folders give way
// to ".../" until it fits; the file name stays.
QString ShortenFontPath(const QString& aPath, const QFontMetrics& aMetrics, int aWidth);

class TInstalledFontsForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TInstalledFontsForm(QWidget* aOwner = nullptr);
  // Stops the scan so that no event reaches the freed form.
  ~TInstalledFontsForm() override;
  // Shows what the list holds, then starts a rescan.
  void Initialize();
  // Stops the scan and collects the selected rows' entries in list order.
  void Finalize();
  const std::vector<const TFontItem*>& FontItems() const { return fFontItems; }
  const TFontItem* SelectedFontItem() const { return fSelectedFontItem; }
  bool Updated() const { return fUpdated; }
  // Refills the rows from the installed-fonts list.
  void Refill();
  // The width a column auto-sizes to (a double click on its header's edge):
  // twice the list's text margin plus its widest text in the list's own font,
  // whatever font the family previews use.
  int MeasuredColumnWidth(int aColumn) const;

  QTreeWidget* vstFontsPro;
  QLineEdit* edFilter;
  QToolButton* sbShowPreview;
  QWidget* pnlInfo;
  QLabel* lblInfo;
  QProgressBar* pbProgress;
  QSplitter* fSplitter;
  QLineEdit* edPreview;
  QLabel* lblFilename;
  QLabel* lblCount;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 183;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void done(int aResult) override;

private:
  void ScanProgress();
  void ScanFinished();
  void ApplyFilter();
  void ApplyRowHeight();
  void SelectionChanged();
  void UpdateCount();
  void SaveLayout();

  std::vector<const TFontItem*> fFontItems;
  const TFontItem* fSelectedFontItem = nullptr;
  QString fFilter;
  QTimer fHideInfoTimer;
  bool fUpdated = false;
  bool fFirstTime = false;
  bool fInUpdate = false;
  bool fLayoutSaved = false;
};

// The program's web pages, by kind (0 home, 1 support, 2 news, 5 download,
// 6 official download, 7 forum, 8 product, 9 FAQ, 10 manual, 11 the font
// manager, 12 support e-mail; others the home page); with aWithQuery the
// platform, product and version follow as a query (not for the e-mail).
std::string WebLinkAddress(int aKind, bool aWithQuery);
std::string BuildWebLinkQuery();
// Opens the page through the desktop; false when it refused.
bool OpenWebLink(int aKind, bool aWithQuery);

}  // namespace vf
