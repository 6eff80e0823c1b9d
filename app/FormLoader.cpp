/*
 * Builds the widgets a form's layout rows describe and applies each row's settings. Create makes
 * the class a row's kind names under its parent, and SetProperties sets geometry, look, translated
 * caption and hint, range and flags in a fixed order. Load runs three passes over the rows: it
 * creates every control, then sets each row's properties and stores it in the form, then ends the
 * loading state of toolkit controls. Find looks a loaded control up by name.
 */
#include "app/FormLoader.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <stdexcept>
#include <string>

#include "controls/Digitbar.h"
#include "controls/Dxfprogressbar.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Kitspinedit.h"
#include "controls/Mccbox.h"
#include "controls/Pcvfadebutton.h"
#include "controls/Shadolbl.h"
#include "toolkit/AutoLabel.h"
#include "toolkit/BevelLine.h"
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Hint.h"
#include "toolkit/RectShape.h"
#include "toolkit/StaticLabel.h"
#include "toolkit/StretchImage.h"
#include "toolkit/TrackBar.h"
#include "toolkit/WinPanel.h"

namespace tarnick {

namespace {

// The returned widget is created with the row's parent as its Qt parent. Only a bevel line reads a
// flag here, rfVertical, because it is passed to the constructor.
QWidget* Create(const TControlRow& row, QWidget* parent) {
  switch (row.Kind) {
    case TKind::Panel:
      return new TWinPanel(parent);
    case TKind::Shape:
      return new TRectShape(parent);
    case TKind::Image:
      return new TStretchImage(parent);
    case TKind::AutoLabel:
      return new TAutoLabel(parent);
    case TKind::StaticLabel:
      return new TStaticLabel(parent, std::string());
    case TKind::ShadowLabel:
      return new TShadowLabel(parent);
    case TKind::BevelLine:
      return new TBevelLine(parent, row.Flags & rfVertical);
    case TKind::FadeButton:
      return new TPCVFadeButton(parent);
    case TKind::ProgressBar:
      return new TdxfProgressBar(parent);
    case TKind::ListBox:
      return new QListWidget(parent);
    case TKind::MultiColCombo:
      return new TMultiColComboBox(parent);
    case TKind::Memo:
      return new QPlainTextEdit(parent);
    case TKind::DigitBar:
      return new TDigitBar(parent);
    case TKind::TrackBar:
      return new TTrackBar(parent);
    case TKind::BrowseEdit:
      return new TKitBrowseEdit(parent);
    case TKind::CheckBox:
      return new TCheckBox(QString(), parent);
    case TKind::SpinEdit:
      return new TKitSpinEdit(parent);
    case TKind::Button:
      return new TButton(QString(), parent);
    case TKind::DriveList:
      return new QComboBox(parent);
  }
  // Reached only for a TKind value outside the listed enumerators.
  throw std::logic_error("no such kind of control");
}

// A caption on any kind not listed, such as a Shape or ListBox, throws std::logic_error and stops
// the load.
void SetCaption(QWidget& w, TKind kind, const std::string& caption) {
  switch (kind) {
    case TKind::Panel:
      As<TWinPanel>(w).Caption = caption;
      break;
    case TKind::AutoLabel:
      As<TAutoLabel>(w).SetCaption(caption);
      break;
    case TKind::StaticLabel:
      As<TStaticLabel>(w).Caption = caption;
      break;
    case TKind::ShadowLabel:
      As<TShadowLabel>(w).SetCaption(caption);
      break;
    case TKind::FadeButton:
      As<TPCVFadeButton>(w).SetCaption(caption);
      break;
    case TKind::CheckBox:
    case TKind::Button:
      // Both kinds are reached through QAbstractButton; As throws std::bad_cast if the widget is
      // not one.
      As<QAbstractButton>(w).setText(QString::fromStdString(caption));
      break;
    default:
      throw std::logic_error("a caption for a control without one");
  }
}

// Kinds other than these four ignore Min, Max and Position. The bounds are set before the
// position, so the position is applied against the row's range.
void SetRange(QWidget& w, const TControlRow& row) {
  switch (row.Kind) {
    case TKind::DigitBar: {
      auto& d = As<TDigitBar>(w);
      d.SetMin(row.Min);
      d.SetMax(row.Max);
      d.SetPosition(row.Position);
      break;
    }
    case TKind::TrackBar: {
      auto& t = As<TTrackBar>(w);
      t.SetRange(row.Min, row.Max);
      t.SetPosition(row.Position);
      break;
    }
    case TKind::SpinEdit: {
      auto& s = As<TKitSpinEdit>(w);
      s.SetMinValue(row.Min);
      s.SetMaxValue(row.Max);
      s.SetValue(row.Position);
      break;
    }
    case TKind::ProgressBar: {
      auto& p = As<TdxfProgressBar>(w);
      p.SetMin(row.Min);
      p.SetMax(row.Max);
      p.SetPosition(row.Position);
      break;
    }
    default:
      break;
  }
}

// A static label takes its alignment as a field, and every other kind is cast to TCustomLabel. A
// non-label kind with rfRightAligned throws std::bad_cast.
void SetRightAligned(QWidget& w, TKind kind) {
  if (kind == TKind::StaticLabel)
    As<TStaticLabel>(w).Alignment = taRightJustify;
  else
    As<TCustomLabel>(w).SetAlignment(taRightJustify);
}

void SetProperties(QWidget& w, const TControlRow& row) {
  const TRowRect& r = row.Rect;
  // Only both zero keep the control's own size: {10, 20, 0, 0} just moves it to (10, 20). A width
  // of 0 with a height of 5 still goes to setGeometry.
  if (r.Width == 0 && r.Height == 0)
    w.move(r.Left, r.Top);
  else
    w.setGeometry(r.Left, r.Top, r.Width, r.Height);
  // Look runs before the row's own caption, range and flags, so those override what the family
  // shares.
  if (row.Look) row.Look(w);
  if (!row.Caption.empty()) SetCaption(w, row.Kind, Tr(row.Caption));
  SetRange(w, row);
  if (row.Flags & rfRightAligned) SetRightAligned(w, row.Kind);
  // rfAutoSize expects a TStaticLabel; any other class throws std::bad_cast.
  if (row.Flags & rfAutoSize) As<TStaticLabel>(w).AutoSize = true;
  if (row.Flags & rfChecked) As<QAbstractButton>(w).setChecked(true);
  if (!row.Hint.empty()) SetHint(&w, Tr(row.Hint));
  if (row.Flags & rfDisabled) w.setEnabled(false);
  if (row.Flags & rfHidden) w.hide();
  if (row.Flags & rfInFront) w.raise();
}

}  // namespace

TFont LayoutFont(const char* face, int pixels, TColor color, bool bold, int charset) {
  TFont f;
  // The face must compare equal to LayoutGothic's text for the swap. For example,
  // LayoutFont(LayoutGothic, 12, …) under English gives DejaVu Sans Condensed with height -12.
  const bool latin =
      std::string_view(face) == LayoutGothic && CatalogueLanguage() == Language::English;
  f.SetName(latin ? LayoutLatin : face);
  f.SetHeight(-pixels);
  f.SetColor(color);
  f.SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
  f.SetCharset(charset);
  return f;
}

void TFormLoader::Load(std::span<const TControlRow> rows) {
  std::vector<std::pair<const TControlRow*, QWidget*>> loaded;
  for (const TControlRow& row : rows) {
    // Find searches every control loaded so far, including earlier Load calls, so a parent must be
    // a row that comes earlier.
    QWidget* parent = row.Parent.empty() ? &FForm : Find(row.Parent);
    // Controls created before the throw stay in FControls and under their parents, and their
    // properties are never set.
    if (!parent) throw std::logic_error("the parent of " + std::string(row.Name) + " comes later");
    QWidget* control = Create(row, parent);
    control->setObjectName(QString::fromUtf8(row.Name.data(), row.Name.size()));
    // Only TControl-derived widgets have a loading state; plain Qt widgets skip it.
    if (auto* c = dynamic_cast<TControl*>(control)) c->BeginLoading();
    FControls.emplace_back(row.Name, control);
    loaded.emplace_back(&row, control);
  }
  // Properties are set only once every control of the table exists.
  for (const auto& [row, control] : loaded) {
    SetProperties(*control, *row);
    if (row->Member) row->Member(FForm, *control);
  }
  // Loading is ended only for controls that still report Loading().
  for (const auto& [row, control] : loaded)
    if (auto* c = dynamic_cast<TControl*>(control); c && c->Loading()) c->EndLoading();
}

QWidget* TFormLoader::Find(std::string_view name) const {
  // This is a linear scan: the first row with a duplicate name wins, and an unknown name gives
  // nullptr.
  for (const auto& [n, control] : FControls)
    if (n == name) return control;
  return nullptr;
}

}  // namespace tarnick
