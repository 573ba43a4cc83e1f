/*
 * Builds three tool panels for the active editor: one edits the position, size and angles of the
 * glyph selection, one the background image, and one runs searches. The first two follow the same
 * cycle: SetData copies the controller's state into the controls, a user's edit goes back to the
 * controller, and a callback reports the change. While SetData writes, fFilling is set, so that
 * control signals are not taken for edits. Nothing here watches for a new selection, so the owner
 * has to call SetData after one. The search panel passes its query to a hook or does the search
 * itself.
 */
#include "app/toolpanelforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/arithmetic.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/colorbutton.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/searchquery.h"

namespace vf {

namespace {

// An absolute tolerance, applied alike to positions, factors, degrees and radians: smaller
// differences count as no edit.
constexpr double kTransformFuzz = 1e-7;
constexpr int kFindHelpContext = 186;

bool TransformSame(double aA, double aB) { return std::fabs(aA - aB) <= kTransformFuzz; }

// "0.##": at most two decimals, no trailing zeros.
QString TransformNumber(double aValue) {
  // The zeros go before the point does, so 100 becomes "100.00", "100." and then "100", and 12.5
  // becomes "12.5". A small negative such as -0.001 rounds to minus zero, which is shown as "0".
  QString text = QString::number(std::round(aValue * 100) / 100, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

double TransformDegrees(double aRadians) { return aRadians * 180 / std::numbers::pi; }
double TransformRadians(double aDegrees) { return aDegrees * std::numbers::pi / 180; }

QLineEdit* TransformField(QWidget* aParent, const char* aName) {
  auto* field = new QLineEdit(aParent);
  field->setObjectName(QString::fromLatin1(aName));
  field->setMinimumWidth(60);
  return field;
}

}  // namespace

// ---- transform ----

TTransformFrame::TTransformFrame(TActiveFormInfo& aInfo, QWidget* aParent) : QWidget(aParent), fInfo(aInfo) {
  setObjectName(QStringLiteral("TransformFrame"));
  edTransformPosX = TransformField(this, "edTransformPosX");
  edTransformPosY = TransformField(this, "edTransformPosY");
  edTransformSizeH = TransformField(this, "edTransformSizeH");
  edTransformSizeV = TransformField(this, "edTransformSizeV");
  edTransformScaleH = TransformField(this, "edTransformScaleH");
  edTransformScaleV = TransformField(this, "edTransformScaleV");
  edTransformRotate = TransformField(this, "edTransformRotate");
  edTransformSkewH = TransformField(this, "edTransformSkewH");
  cbTransformLockAspectRatio = new QCheckBox(QStringLiteral("Lock aspect ratio"), this);
  cbTransformLockAspectRatio->setObjectName(QStringLiteral("cbTransformLockAspectRatio"));

  pnlPositionCorners = new QWidget(this);
  pnlPositionCorners->setObjectName(QStringLiteral("pnlPositionCorners"));
  auto* corners = new QGridLayout(pnlPositionCorners);
  corners->setContentsMargins(0, 0, 0, 0);
  corners->setSpacing(0);
  // The member names count y downwards: the bottom row stands for the
  // members ending in Top.
  const struct {
    const char* Name;
    TWorkingPoint Point;
    int Row, Column;
  } cornerButtons[] = {
      {"rbPositionLeftTop", TWorkingPoint::wpLeftBottom, 0, 0},  {"rbPositionTop", TWorkingPoint::wpBottom, 0, 1},
      {"rbPositionRightTop", TWorkingPoint::wpRightBottom, 0, 2}, {"rbPositionLeft", TWorkingPoint::wpLeft, 1, 0},
      {"rbPositionMiddle", TWorkingPoint::wpCenter, 1, 1},        {"rbPositionRight", TWorkingPoint::wpRight, 1, 2},
      {"rbPositionLeftBottom", TWorkingPoint::wpLeftTop, 2, 0},   {"rbPositionBottom", TWorkingPoint::wpTop, 2, 1},
      {"rbPositionRightBottom", TWorkingPoint::wpRightTop, 2, 2},
  };
  for (const auto& c : cornerButtons) {
    auto* button = new QRadioButton(pnlPositionCorners);
    button->setObjectName(QString::fromLatin1(c.Name));
    corners->addWidget(button, c.Row, c.Column);
    // A button's place in fCorners is the number of its working point, which lets WorkingPoint and
    // SetWorkingPoint turn one into the other by a cast. The nine entries have to cover the
    // indexes 0 to 8, since both read the array without a null check.
    fCorners[static_cast<int>(c.Point)] = button;
    // Choosing another corner toggles two buttons, the old one off and the new one on; SetData
    // runs for the second only, to work out the metrics around the new point.
    connect(button, &QRadioButton::toggled, this, [this](bool aOn) {
      if (aOn && !fFilling) SetData();
    });
  }

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(6);
  auto label = [this](const QString& aText) { return new QLabel(aText, this); };
  grid->addWidget(label(QStringLiteral("X")), 0, 0);
  grid->addWidget(edTransformPosX, 0, 1);
  grid->addWidget(label(QStringLiteral("Y")), 0, 2);
  grid->addWidget(edTransformPosY, 0, 3);
  grid->addWidget(pnlPositionCorners, 0, 4, 2, 1);
  grid->addWidget(label(QStringLiteral("W")), 1, 0);
  grid->addWidget(edTransformSizeH, 1, 1);
  grid->addWidget(label(QStringLiteral("H")), 1, 2);
  grid->addWidget(edTransformSizeV, 1, 3);
  grid->addWidget(label(QStringLiteral("\u2194")), 2, 0);
  grid->addWidget(edTransformScaleH, 2, 1);
  grid->addWidget(label(QStringLiteral("\u2195")), 2, 2);
  grid->addWidget(edTransformScaleV, 2, 3);
  grid->addWidget(label(QStringLiteral("\u27F2")), 3, 0);
  grid->addWidget(edTransformRotate, 3, 1);
  grid->addWidget(label(QStringLiteral("\u2225")), 3, 2);
  grid->addWidget(edTransformSkewH, 3, 3);
  grid->addWidget(cbTransformLockAspectRatio, 4, 0, 1, 5);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  for (QLineEdit* field : {edTransformPosX, edTransformPosY, edTransformSizeH, edTransformSizeV, edTransformScaleH,
                           edTransformScaleV, edTransformRotate, edTransformSkewH}) {
    // The filter sees Enter, Escape and the loss of focus, which decide when an edit is applied.
    // textEdited reports typing but not setText, so filling the fields does not start LockChanged.
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, field] { LockChanged(field); });
  }
  ClearAll(true);
}

// The stored number may be out of range; SetWorkingPoint then takes the centre. It also calls
// SetData, so loading refreshes the fields.
void TTransformFrame::LoadSettings() {
  SetWorkingPoint(static_cast<TWorkingPoint>(AppSettings().TransformWorkingPoint));
  cbTransformLockAspectRatio->setChecked(AppSettings().TransformLockAspectRatio);
}

void TTransformFrame::SaveSettings() {
  AppSettings().TransformWorkingPoint = static_cast<int32_t>(WorkingPoint());
  AppSettings().TransformLockAspectRatio = cbTransformLockAspectRatio->isChecked();
}

TWorkingPoint TTransformFrame::WorkingPoint() const {
  for (int i = 0; i < 9; ++i)
    if (fCorners[i]->isChecked()) return static_cast<TWorkingPoint>(i);
  return TWorkingPoint::wpCenter;
}

// Falls back to the centre for a number outside 0 to 8. fFilling holds back the toggled handler,
// and SetData then runs once, also when the button was already checked and sent no signal.
void TTransformFrame::SetWorkingPoint(TWorkingPoint aPoint) {
  const int index = static_cast<int>(aPoint);
  fFilling = true;
  fCorners[index >= 0 && index < 9 ? index : static_cast<int>(TWorkingPoint::wpCenter)]->setChecked(true);
  fFilling = false;
  SetData();
}

TControllerGlyph* TTransformFrame::Controller() const { return fInfo.ControllerGlyph(); }

// aPositionToo false leaves the two position fields as they are, for a selection that has a place
// but no size. fFilling matters here: disabling the focused field takes its focus away, and
// eventFilter would otherwise start a commit in the middle of the clearing.
void TTransformFrame::ClearAll(bool aPositionToo) {
  fFilling = true;
  QList<QLineEdit*> fields{edTransformSizeH, edTransformSizeV, edTransformScaleH, edTransformScaleV,
                           edTransformRotate, edTransformSkewH};
  if (aPositionToo) fields << edTransformPosX << edTransformPosY;
  for (QLineEdit* field : fields) {
    field->clear();
    field->setEnabled(false);
  }
  pnlPositionCorners->setEnabled(!aPositionToo ? false : false);
  cbTransformLockAspectRatio->setEnabled(false);
  fFilling = false;
}

// Recomputes fSelectionMetrics and shows it. Without a glyph, in colour edit mode or without valid
// metrics the panel is emptied. Commit and LockChanged work from the metrics stored here, so they
// have to belong to the selection that the fields show.
void TTransformFrame::SetData() {
  TFrameGlyph* glyph = fInfo.IsGlyph() ? fInfo.fFrameGlyph : nullptr;
  if (!glyph || glyph->InColorEditMode()) {
    fSelectionMetrics.Init();
    ClearAll(true);
    return;
  }
  const TElementSelectionMode mode = glyph->SelectionMode();
  // In another selection mode both the metrics and the fields keep their last contents.
  if (mode != TElementSelectionMode::smElement && mode != TElementSelectionMode::smPoint) return;
  fSelectionMetrics.Init();
  if (glyph->ValidGlyph())
    if (TControllerGlyph* controller = Controller()) controller->CalcSelectionMetrics(WorkingPoint(), fSelectionMetrics);
  if (!fSelectionMetrics.Valid) {
    ClearAll(true);
    return;
  }
  fFilling = true;
  const TSelectionMetrics& m = fSelectionMetrics;
  edTransformPosX->setEnabled(true);
  edTransformPosY->setEnabled(true);
  edTransformPosX->setText(QString::number(std::lround(m.WorkingPoint.X)));
  edTransformPosY->setText(QString::number(std::lround(m.WorkingPoint.Y)));
  fFilling = false;
  // A single point, or a selection 0.4 by 0.3 in size, rounds to 0 by 0: it can be moved here but
  // not scaled or turned. One side that rounds to at least 1 is enough to enable the rest.
  if (std::lround(m.Width) == 0 && std::lround(m.Height) == 0) {
    ClearAll(false);
    return;
  }
  fFilling = true;
  for (QLineEdit* field : {edTransformSizeH, edTransformSizeV, edTransformScaleH, edTransformScaleV, edTransformRotate,
                           edTransformSkewH})
    field->setEnabled(true);
  pnlPositionCorners->setEnabled(true);
  cbTransformLockAspectRatio->setEnabled(true);
  edTransformSizeH->setText(QString::number(std::lround(m.Width)));
  edTransformSizeV->setText(QString::number(std::lround(m.Height)));
  edTransformScaleH->setText(TransformNumber(m.ScaleX * 100) + QStringLiteral(" %"));
  edTransformScaleV->setText(TransformNumber(m.ScaleY * 100) + QStringLiteral(" %"));
  edTransformRotate->setText(TransformNumber(TransformDegrees(m.Angle)) + QStringLiteral(" \u00B0"));
  edTransformSkewH->setText(TransformNumber(TransformDegrees(m.SkewX)) + QStringLiteral(" \u00B0"));
  fFilling = false;
}

// Returns false for an empty field without an error and leaves aValue alone; a text that cannot be
// evaluated goes to OnError. One trailing unit sign is dropped, then the space before it: "12.5 %"
// becomes "12.5". The rest may be an expression, since EvaluateArithmetic reads it.
bool TTransformFrame::ReadField(QLineEdit* aField, double& aValue) {
  QString text = aField->text().trimmed();
  if (text.endsWith(QLatin1Char('%')) || text.endsWith(QChar(0x00B0))) text.chop(1);
  text = text.trimmed();
  if (text.isEmpty()) return false;
  std::string error;
  if (!EvaluateArithmetic(text.toStdString(), aValue, error)) {
    if (OnError) OnError("\"" + aField->text().toStdString() + "\" is not a valid number: " + error);
    return false;
  }
  return true;
}

// Applies one edit to the selection. The group of aField picks the operation; the variables start
// from the metrics, so an empty field means no change, and an operation is sent only if a value
// differs from them.
void TTransformFrame::Commit(QLineEdit* aField) {
  TControllerGlyph* controller = Controller();
  const TSelectionMetrics m = fSelectionMetrics;
  if (!controller || !m.Valid || !aField->isEnabled()) return;
  const TWorkingPoint point = WorkingPoint();
  bool applied = false;
  if (aField == edTransformPosX || aField == edTransformPosY) {
    // An empty or unreadable field keeps its value.
    double x = m.WorkingPoint.X, y = m.WorkingPoint.Y;
    ReadField(edTransformPosX, x);
    ReadField(edTransformPosY, y);
    if (!(TransformSame(x, m.WorkingPoint.X) && TransformSame(y, m.WorkingPoint.Y))) {
      controller->ApplyPosition(point, x, y);
      applied = true;
    }
  } else if (aField == edTransformSizeH || aField == edTransformSizeV) {
    double w = m.Width, h = m.Height;
    // Both sides are read, whichever was edited: with the aspect ratio locked, LockChanged has
    // rewritten the other field too, and one ApplyScale covers both.
    ReadField(edTransformSizeH, w);
    ReadField(edTransformSizeV, h);
    if (!(TransformSame(w, m.Width) && TransformSame(h, m.Height))) {
      // ApplyScale takes factors relative to the present size. For a selection of 200 by 100 with
      // 300 typed as width, fx is 300 / 200 = 1.5 and fy is 1. A side under 0.001 gets the factor
      // 1, which avoids a division by nearly nothing.
      const double fx = m.Width < 0.001 ? 1 : w / m.Width;
      const double fy = m.Height < 0.001 ? 1 : h / m.Height;
      controller->ApplyScale(point, fx, fy);
      applied = true;
    }
  } else if (aField == edTransformScaleH || aField == edTransformScaleV) {
    double sx = m.ScaleX * 100, sy = m.ScaleY * 100;
    ReadField(edTransformScaleH, sx);
    ReadField(edTransformScaleV, sy);
    sx /= 100;
    sy /= 100;
    if (!(TransformSame(sx, m.ScaleX) && TransformSame(sy, m.ScaleY))) {
      // The field holds the total scale, ApplyScale takes the change: at 150 %, typing 300 gives 3
      // / 1.5 = 2. A total of 0 cannot be divided by, so the typed factor is passed as it is.
      if (m.ScaleX != 0) sx /= m.ScaleX;
      if (m.ScaleY != 0) sy /= m.ScaleY;
      controller->ApplyScale(point, sx, sy);
      applied = true;
    }
  } else if (aField == edTransformRotate) {
    double degrees = TransformDegrees(m.Angle);
    ReadField(edTransformRotate, degrees);
    // An angle of 0.5236 radians is 30.00007 degrees and shows as 30. Entering 30 again gives a
    // delta of about -0.0000012, beyond the fuzz, so the first test below would let it through;
    // the second finds the shown 30 equal to the typed 30 and stops it.
    const double delta = TransformRadians(degrees) - m.Angle;
    // The field shows two decimals: a re-entered value changes nothing.
    if (!TransformSame(delta, 0) && !TransformSame(TransformNumber(TransformDegrees(m.Angle)).toDouble(), degrees)) {
      // The controller turns by the difference, in degrees: from 10 to 30 it is told 20.
      controller->ApplyRotation(point, TransformDegrees(delta));
      applied = true;
    }
  } else if (aField == edTransformSkewH) {
    double degrees = TransformDegrees(m.SkewX);
    ReadField(edTransformSkewH, degrees);
    const double delta = TransformRadians(degrees) - m.SkewX;
    if (!TransformSame(delta, 0) && !TransformSame(TransformNumber(TransformDegrees(m.SkewX)).toDouble(), degrees)) {
      // Unlike the rotation, the skew difference goes out in radians.
      controller->ApplySkew2(point, delta, 0);
      applied = true;
    }
  }
  if (applied && OnApplied) OnApplied();
  // Runs even when nothing was applied, so that an unreadable or empty field shows its real value
  // again.
  SetData();
}

// Keeps the other half of a scale or size pair in proportion while the user types. Only the text
// changes here; the selection follows when Commit reads both fields.
void TTransformFrame::LockChanged(QLineEdit* aField) {
  if (fFilling || fLockUpdating || !cbTransformLockAspectRatio->isEnabled() || !cbTransformLockAspectRatio->isChecked())
    return;
  const TSelectionMetrics& m = fSelectionMetrics;
  double value = 0;
  if (!ReadField(aField, value)) return;
  fLockUpdating = true;
  if (aField == edTransformScaleH) {
    // With ScaleX 1.5 and ScaleY 0.5, typing 300 for the horizontal scale gives 300 * 0.5 / 1.5 =
    // 100 % for the vertical one. When the edited side's scale is 0 there is no ratio, and the
    // other field shows its own value.
    edTransformScaleV->setText(TransformNumber(m.ScaleX == 0 ? m.ScaleY * 100 : value * m.ScaleY / m.ScaleX) +
                               QStringLiteral(" %"));
  } else if (aField == edTransformScaleV) {
    edTransformScaleH->setText(TransformNumber(m.ScaleY == 0 ? m.ScaleX * 100 : value * m.ScaleX / m.ScaleY) +
                               QStringLiteral(" %"));
  } else if (aField == edTransformSizeH) {
    edTransformSizeV->setText(QString::number(std::lround(m.Width == 0 ? m.Height : value * m.Height / m.Width)));
  } else if (aField == edTransformSizeV) {
    edTransformSizeH->setText(QString::number(std::lround(m.Height == 0 ? m.Width : value * m.Width / m.Height)));
  }
  fLockUpdating = false;
}

// Escape refills the panel from the selection, which drops the typed text. Returning true keeps
// Enter and Escape from the line edit and from a dialog above it; FocusOut goes on, since the line
// edit has to see it.
bool TTransformFrame::eventFilter(QObject* aWatched, QEvent* aEvent) {
  auto* field = qobject_cast<QLineEdit*>(aWatched);
  if (field && !fFilling) {
    if (aEvent->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(aEvent)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Commit(field);
        return true;
      }
      if (key == Qt::Key_Escape) {
        SetData();
        return true;
      }
    } else if (aEvent->type() == QEvent::FocusOut) {
      Commit(field);
    }
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

// ---- background ----

TBackgroundFrame::TBackgroundFrame(TActiveFormInfo& aInfo, QWidget* aParent) : QWidget(aParent), fInfo(aInfo) {
  setObjectName(QStringLiteral("BackgroundFrame"));
  cbBackgroundImageVisible = new QCheckBox(QStringLiteral("Show background image"), this);
  cbBackgroundImageVisible->setObjectName(QStringLiteral("cbBackgroundImageVisible"));
  edBackgroundXPos = new QSpinBox(this);
  edBackgroundXPos->setObjectName(QStringLiteral("edBackgroundXPos"));
  edBackgroundYPos = new QSpinBox(this);
  edBackgroundYPos->setObjectName(QStringLiteral("edBackgroundYPos"));
  for (QSpinBox* box : {edBackgroundXPos, edBackgroundYPos}) box->setRange(-100000, 100000);
  edBackgroundScale = new QDoubleSpinBox(this);
  edBackgroundScale->setObjectName(QStringLiteral("edBackgroundScale"));
  edBackgroundScale->setRange(0.1, 10000);
  edBackgroundScale->setDecimals(1);
  edBackgroundScale->setValue(100);
  cbBackgroundImageMono = new QCheckBox(QStringLiteral("Monochrome"), this);
  cbBackgroundImageMono->setObjectName(QStringLiteral("cbBackgroundImageMono"));
  btnBackgroundImageMonoColor = new TSpTBXColorButton(this);
  btnBackgroundImageMonoColor->setObjectName(QStringLiteral("btnBackgroundImageMonoColor"));
  btnBackgroundImageMonoColor->SetColorActive(QColor(0, 0, 128));
  auto button = [this](const char* aName, const char* aText) {
    auto* b = new QPushButton(QString::fromLatin1(aText), this);
    b->setObjectName(QString::fromLatin1(aName));
    return b;
  };
  btnBackgroundImageFromGlyph = button("btnBackgroundImageFromGlyph", "Copy from current glyph");
  btnBackgroundImagePaste = button("btnBackgroundImagePaste", "Paste");
  btnBackgroundImageLoad = button("btnBackgroundImageLoad", "Load...");
  btnBackgroundImageConvertToContours = button("btnBackgroundImageConvertToContours", "Convert to contours");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(cbBackgroundImageVisible);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("X position"), edBackgroundXPos);
  form->addRow(QStringLiteral("Y position"), edBackgroundYPos);
  form->addRow(QStringLiteral("Scale (%)"), edBackgroundScale);
  layout->addLayout(form);
  auto* mono = new QHBoxLayout;
  mono->addWidget(cbBackgroundImageMono);
  mono->addWidget(btnBackgroundImageMonoColor);
  mono->addStretch(1);
  layout->addLayout(mono);
  auto* buttons = new QGridLayout;
  buttons->addWidget(btnBackgroundImageFromGlyph, 0, 0, 1, 2);
  buttons->addWidget(btnBackgroundImagePaste, 1, 0);
  buttons->addWidget(btnBackgroundImageLoad, 1, 1);
  buttons->addWidget(btnBackgroundImageConvertToContours, 2, 0, 1, 2);
  layout->addLayout(buttons);
  layout->addStretch(1);

  // Taken by copy in the handlers below, since this local object ends with the constructor.
  auto changed = [this] {
    if (OnChanged) OnChanged();
  };
  // SetData moves these controls too; the fFilling test keeps that from being written back and
  // reported as a change. Without a controller the edit is dropped.
  connect(edBackgroundXPos, &QSpinBox::valueChanged, this, [this, changed](int aValue) {
    if (TControllerGlyph* c = Controller(); c && !fFilling) {
      c->SetBackgroundXPos(aValue);
      changed();
    }
  });
  connect(edBackgroundYPos, &QSpinBox::valueChanged, this, [this, changed](int aValue) {
    if (TControllerGlyph* c = Controller(); c && !fFilling) {
      c->SetBackgroundYPos(aValue);
      changed();
    }
  });
  connect(edBackgroundScale, &QDoubleSpinBox::valueChanged, this, [this, changed](double aValue) {
    if (TControllerGlyph* c = Controller(); c && !fFilling) {
      // The box shows per cent and the controller takes a factor: 50 is passed as 0.5.
      c->SetBackgroundScale(aValue / 100);
      changed();
    }
  });
  connect(cbBackgroundImageVisible, &QCheckBox::toggled, this, [this, changed](bool aOn) {
    if (TControllerGlyph* c = Controller(); c && !fFilling) {
      c->SetBackgroundVisible(aOn);
      changed();
    }
  });
  connect(cbBackgroundImageMono, &QCheckBox::toggled, this, [this, changed](bool aOn) {
    if (TControllerGlyph* c = Controller(); c && !fFilling) {
      c->SetBackgroundMono(aOn);
      changed();
    }
  });
  connect(btnBackgroundImageMonoColor, &QToolButton::clicked, this,
          [this] { ChooseMonoColor(btnBackgroundImageMonoColor->ColorActive()); });
  connect(btnBackgroundImageLoad, &QPushButton::clicked, this, [this] {
    if (!fChoosePicture) return;
    const std::string file = fChoosePicture();
    if (!file.empty()) LoadFile(file);
  });
  connect(btnBackgroundImagePaste, &QPushButton::clicked, this, [this, changed] {
    // If pasting throws, neither the visibility nor the controls change; otherwise SetData shows
    // the new state before the change is reported.
    if (!RunOnController([](TControllerGlyph& c) {
          c.BackgroundPaste();
          c.SetBackgroundVisible(true);
        }))
      return;
    SetData();
    changed();
  });
  connect(btnBackgroundImageFromGlyph, &QPushButton::clicked, this, [this, changed] {
    TControllerGlyph* c = Controller();
    if (!c) return;
    c->BackgroundFromGlyph();
    c->SetBackgroundVisible(true);
    SetData();
    changed();
  });
  connect(btnBackgroundImageConvertToContours, &QPushButton::clicked, this, [this, changed] {
    if (RunOnController([](TControllerGlyph& c) { c.ConvertBackgroundImage(); })) changed();
  });
  SetData();
}

TControllerGlyph* TBackgroundFrame::Controller() const { return fInfo.IsGlyph() ? fInfo.ControllerGlyph() : nullptr; }

// Runs aWork before it returns, so aWork may capture the caller's locals by reference. A standard
// exception goes to OnError and gives false; a missing controller gives false without a message.
// Steps done before the exception are not undone.
bool TBackgroundFrame::RunOnController(const std::function<void(TControllerGlyph&)>& aWork) {
  TControllerGlyph* c = Controller();
  if (!c) return false;
  try {
    aWork(*c);
  } catch (const std::exception& e) {
    if (OnError) OnError(e.what());
    return false;
  }
  return true;
}

void TBackgroundFrame::SetData() {
  TControllerGlyph* c = Controller();
  // Without a glyph the controls keep their last values, greyed out.
  for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(c != nullptr);
  if (!c) return;
  fFilling = true;
  cbBackgroundImageVisible->setChecked(c->BackgroundVisible());
  // A value beyond the box's range is shown clamped; as fFilling is set, the clamped number is not
  // sent to the controller.
  edBackgroundXPos->setValue(static_cast<int>(c->BackgroundXPos()));
  edBackgroundYPos->setValue(static_cast<int>(c->BackgroundYPos()));
  edBackgroundScale->setValue(c->BackgroundScale() * 100);
  cbBackgroundImageMono->setChecked(c->BackgroundMono());
  const TAlphaColor color = c->BackgroundMonoColor();
  btnBackgroundImageMonoColor->SetColorActive(QColor::fromRgba(color));
  fFilling = false;
}

// Choosing a colour also turns monochrome on and stores the colour in the settings. An invalid
// colour or a missing controller changes nothing.
void TBackgroundFrame::ChooseMonoColor(const QColor& aColor) {
  TControllerGlyph* c = Controller();
  if (!c || !aColor.isValid()) return;
  // The alpha byte is forced to full: 0x80123456 becomes 0xFF123456.
  const TAlphaColor opaque = aColor.rgba() | 0xFF000000u;
  AppSettings().BackgroundInitColor = opaque;
  btnBackgroundImageMonoColor->SetColorActive(QColor::fromRgba(opaque));
  c->SetBackgroundMonoColor(opaque);
  c->SetBackgroundMono(true);
  // The controller already has the setting; the guard keeps the check box from sending it again
  // and from calling OnChanged a second time.
  fFilling = true;
  cbBackgroundImageMono->setChecked(true);
  fFilling = false;
  if (OnChanged) OnChanged();
}

void TBackgroundFrame::LoadFile(const std::string& aFileName) {
  if (!RunOnController([&aFileName](TControllerGlyph& c) {
        c.SetBackgroundFilename(aFileName);
        c.SetBackgroundVisible(true);
      }))
    return;
  SetData();
  if (OnChanged) OnChanged();
}

// ---- find ----

TFindFrame::TFindFrame(TActiveFormInfo& aInfo, QWidget* aParent) : QWidget(aParent), fInfo(aInfo) {
  setObjectName(QStringLiteral("FindFrame"));
  cbSearchText = new QComboBox(this);
  cbSearchText->setObjectName(QStringLiteral("cbSearchText"));
  // Editable, since lineEdit() is used below and is null for a combo box that is not. Find keeps
  // the history itself, hence NoInsert.
  cbSearchText->setEditable(true);
  cbSearchText->setInsertPolicy(QComboBox::NoInsert);
  cbSearchText->setMinimumContentsLength(18);
  btnSearch = new QPushButton(QStringLiteral("&Find"), this);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setDefault(true);
  btnSearcHelp = new QPushButton(QStringLiteral("?"), this);
  btnSearcHelp->setObjectName(QStringLiteral("btnSearcHelp"));
  btnSearcHelp->setFixedWidth(btnSearcHelp->sizeHint().height());
  cbFindCaseSens = new QCheckBox(QStringLiteral("&Case sensitive"), this);
  cbFindCaseSens->setObjectName(QStringLiteral("cbFindCaseSens"));
  cbFindWholeWords = new QCheckBox(QStringLiteral("&Exact match"), this);
  cbFindWholeWords->setObjectName(QStringLiteral("cbFindWholeWords"));
  rgFindScope = new QGroupBox(QStringLiteral(" Scope "), this);
  rgFindScope->setObjectName(QStringLiteral("rgFindScope"));
  rbFindGlobal = new QRadioButton(QStringLiteral("&Global (whole font)"), rgFindScope);
  rbFindCategory = new QRadioButton(QStringLiteral("&Selected category"), rgFindScope);
  rbFindGlobal->setChecked(true);
  auto* scope = new QVBoxLayout(rgFindScope);
  scope->addWidget(rbFindGlobal);
  scope->addWidget(rbFindCategory);
  // Hidden, but Find still reads rbFindCategory; the scope is global unless something checks that
  // button.
  rgFindScope->hide();
  btnSearchList = new QPushButton(QStringLiteral("&List in search category"), this);
  btnSearchList->setObjectName(QStringLiteral("btnSearchList"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* row = new QHBoxLayout;
  row->addWidget(cbSearchText, 1);
  row->addWidget(btnSearch);
  row->addWidget(btnSearcHelp);
  layout->addLayout(row);
  layout->addWidget(cbFindCaseSens);
  layout->addWidget(cbFindWholeWords);
  layout->addWidget(rgFindScope);
  layout->addWidget(btnSearchList);
  layout->addStretch(1);

  const auto next = static_cast<uint8_t>(TSearchPerformAction::spaFindNext);
  connect(btnSearch, &QPushButton::clicked, this, [this, next] { Find(next); });
  connect(cbSearchText->lineEdit(), &QLineEdit::returnPressed, this, [this, next] { Find(next); });
  connect(btnSearchList, &QPushButton::clicked, this,
          [this] { Find(static_cast<uint8_t>(TSearchPerformAction::spaList)); });
  connect(btnSearcHelp, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp(kFindHelpContext);
  });
}

void TFindFrame::FocusSearchText() {
  cbSearchText->setFocus();
  cbSearchText->lineEdit()->selectAll();
}

QStringList TFindFrame::History() const {
  QStringList items;
  for (int i = 0; i < cbSearchText->count(); ++i) items << cbSearchText->itemText(i);
  return items;
}

// Sends the query to the glyph editor when a glyph is open, otherwise to the font view; a hook, if
// set, goes before the built-in search. A glyph form without hook or controller does not fall back
// to the font.
void TFindFrame::Find(uint8_t aAction) {
  if (!fInfo.fFrameFont || !fInfo.IsAvailable()) return;
  const QString typed = cbSearchText->currentText();
  if (!typed.isEmpty()) {
    // Moves the text to the top instead of listing it twice: with a, b, c in the list, searching b
    // gives b, a, c. findText compares whole texts with case by default, so "Alpha" and "alpha"
    // are two entries.
    const int at = cbSearchText->findText(typed);
    if (at >= 0) cbSearchText->removeItem(at);
    cbSearchText->insertItem(0, typed);
    cbSearchText->setCurrentIndex(0);
    // Changing the items can change the edit text, so it is set back to what was typed.
    cbSearchText->setEditText(typed);
  }
  const std::string text = typed.trimmed().toStdString();
  if (text.empty()) return;
  TSearchFlags flags = 0;
  if (cbFindWholeWords->isChecked()) flags |= sflWholeWords;
  if (cbFindCaseSens->isChecked()) flags |= sflCaseSensitive;
  ++fSearchCount;
  if (fInfo.IsGlyph() && fInfo.fFrameGlyph) {
    if (fInfo.fFrameGlyph->fFind)
      fInfo.fFrameGlyph->fFind(*fInfo.fFrameGlyph, text, cAllSearchFields, aAction, flags);
    else if (TControllerGlyph* glyph = fInfo.fFrameGlyph->Controller())
      glyph->Find(text, cAllSearchFields, flags, static_cast<TSearchPerformAction>(aAction));
    return;
  }
  const auto scope = static_cast<uint8_t>(rbFindCategory->isChecked() ? TSearchScope::sscCategory
                                                                      : TSearchScope::sscGlobal);
  if (fFindInFont)
    fFindInFont(*fInfo.fFrameFont, text, cAllSearchFields, aAction, scope, flags);
  else
    FindInOverview(*fInfo.fFrameFont, text, cAllSearchFields, aAction, flags);
}

// Selects the first match in the search direction; with no match the selection stays. Anything but
// spaFindPrevious searches forwards, so spaList acts here as find next.
void TFindFrame::FindInOverview(TFrameFont& aFrame, const std::string& aText, uint8_t aFields, uint8_t aAction,
                                uint8_t aFlags) {
  // Without the overview's own search the next or previous matching glyph
  // after the selected one becomes the selection.
  TTrueTypeFontManager* manager = aFrame.fFontManager;
  if (!manager) return;
  TFontContainer& font = manager->FontContainer();
  const int count = font.Count();
  if (count == 0) return;
  TPreparedQuery query;
  query.PrepareQuery(&font, aText, aFields, aFlags);
  const TGlyphContainer* current = fInfo.SelectedGlyph();
  const int start = current ? current->GlyphIndex() : -1;
  const bool backwards = aAction == static_cast<uint8_t>(TSearchPerformAction::spaFindPrevious);
  // Going up to count, not count - 1, ends on the selected glyph itself, so a sole match that is
  // already selected is found again.
  for (int step = 1; step <= count; ++step) {
    // With 5 glyphs and glyph 4 selected, the next index is (4 + 1) % 5 = 0; backwards from glyph
    // 0 it is (0 - 1 + 10) % 5 = 4. The added count * 2 keeps the left side positive, as % of a
    // negative number is not positive in C++. With nothing selected, start is -1 and the search
    // begins at 0 or, backwards, at 4.
    const int index = backwards ? ((start < 0 ? count : start) - step + count * 2) % count : (start + step) % count;
    if (query.IncludeGlyph(*font.Items(index))) {
      aFrame.SelectGlyph(index);
      fInfo.Invalidate();
      return;
    }
  }
}

}  // namespace vf
