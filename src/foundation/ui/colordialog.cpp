#include "foundation/ui/colordialog.h"

#include <QColorDialog>
#include <QRegularExpression>

#include <array>
#include <optional>

#include "foundation/appsettings.h"

namespace vf {

namespace {

// One colour for each custom-colour cell; unset cells are white, as in a
// dialog that never had custom colours.
using TCustomColorCells = std::array<QColor, 16>;

std::optional<TCustomColorCells> ParseEntries(const QStringList& aEntries) {
  static const QRegularExpression entry(QStringLiteral("^Color([A-P])=(#[0-9A-Fa-f]{6})$"));
  TCustomColorCells cells;
  cells.fill(QColor(Qt::white));
  for (const QString& line : aEntries) {
    const QRegularExpressionMatch m = entry.match(line);
    if (!m.hasMatch()) return std::nullopt;
    cells[static_cast<size_t>(m.captured(1).at(0).unicode() - u'A')] = QColor(m.captured(2));
  }
  return cells;
}

QStringList Entries(const TCustomColorCells& aCells) {
  QStringList entries;
  for (size_t i = 0; i < aCells.size(); ++i)
    entries << QStringLiteral("Color%1=%2").arg(QChar(static_cast<char16_t>(u'A' + i))).arg(aCells[i].name(QColor::HexRgb).toUpper());
  return entries;
}

}  // namespace

QStringList& CustomColors() {
  static QStringList list;
  return list;
}

std::string CustomColorsText() { return CustomColors().join(u'\n').toStdString(); }

bool SetCustomColorsText(const std::string& aText) {
  QStringList lines = QString::fromStdString(aText).split(QRegularExpression(QStringLiteral("\r?\n")));
  lines.removeAll(QString());
  if (!ParseEntries(lines)) return false;
  CustomColors() = lines;
  return true;
}

void LoadCustomColors(const TAppSettings& aSettings) { SetCustomColorsText(aSettings.CustomColors); }

void StoreCustomColors(TAppSettings& aSettings) { aSettings.CustomColors = CustomColorsText(); }

bool ExecuteColorDialog(QColorDialog& aDialog, const QColor& aColor) {
  aDialog.setOption(QColorDialog::DontUseNativeDialog);
  aDialog.setCurrentColor(aColor);
  // The dialog's custom colours are shared by every colour dialog of the
  // process, so a cancelled dialog may have changed them: each run starts
  // from the list again.
  const TCustomColorCells cells = ParseEntries(CustomColors()).value_or(TCustomColorCells{});
  for (size_t i = 0; i < cells.size(); ++i)
    QColorDialog::setCustomColor(static_cast<int>(i), cells[i].isValid() ? cells[i] : QColor(Qt::white));
  if (aDialog.exec() != QDialog::Accepted) return false;
  TCustomColorCells chosen;
  for (size_t i = 0; i < chosen.size(); ++i) chosen[i] = QColorDialog::customColor(static_cast<int>(i));
  CustomColors() = Entries(chosen);
  return true;
}

}  // namespace vf
