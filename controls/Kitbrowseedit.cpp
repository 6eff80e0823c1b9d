/*
 * A folder-path text box with an owner-drawn browse button at its right end, and a small
 * folder-picker wrapper for it. TKitBrowseEdit hosts a frameless QLineEdit placed left of
 * ButtonRect. A completed button click, F4 or Alt+Down calls DoOnBrowseClick. That call builds a
 * TKitBrowseDlg, lets OnExecute adjust it, and writes any chosen folder back through SetText.
 * TKitBrowseDlg::Execute packs a FolderPickRequest and hands it to the replaceable picker, or to
 * the Qt directory dialog when none is set. While the editor has focus, the control's caret blink
 * rate replaces the application-wide flash time.
 */
#include "controls/Kitbrowseedit.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <array>

#include "toolkit/Canvas.h"

namespace tarnick {
namespace {

// A function-local static, so it is built on first use and starts empty; an empty picker makes
// Execute fall back to RealPicker.
FolderPicker& Picker() {
  static FolderPicker picker;
  return picker;
}

std::optional<std::string> RealPicker(const FolderPickRequest& request) {
  QFileDialog::Options options = QFileDialog::ShowDirsOnly;
  QString chosen =
      QFileDialog::getExistingDirectory(request.Owner, QString::fromStdString(request.Title),
                                        QString::fromStdString(request.StartPath), options);
  // Cancelling the dialog gives an empty string, which is reported as no choice.
  if (chosen.isEmpty()) return std::nullopt;
  // The platform's own form of the path: no trailing separator but a root's.
  return QDir::toNativeSeparators(QDir::cleanPath(chosen)).toStdString();
}

}  // namespace

// Indexed by the enumerator's position; the table has one entry for each of the 31 enumerators,
// and at() throws std::out_of_range for any other value.
int ShellFolderNumber(TKitSystemFolders folder) {
  static constexpr std::array<int, 31> numbers = {0,  -1, 2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                  11, 16, 17, 18, 19, 1,  20, 21, 22, 23, 24,
                                                  25, 26, 27, 29, 30, 31, 32, 33, 34};
  return numbers.at(folder);
}

// Each set option ORs in a fixed bit, and doAllowEdit ORs in two; doShowPath and doEnableOK add
// nothing. For example, the default options give 0x0001.
unsigned BrowseFlags(TKitBrowseDlgOptions o) {
  unsigned flags = 0;
  if (o & BrowseOption(doBrowseForComputer)) flags |= 0x1000;
  if (o & BrowseOption(doBrowseForPrinter)) flags |= 0x2000;
  if (o & BrowseOption(doDontGoBelowDomain)) flags |= 0x0002;
  if (o & BrowseOption(doReturnFileSysAncestors)) flags |= 0x0008;
  if (o & BrowseOption(doReturnFileSysDirs)) flags |= 0x0001;
  if (o & BrowseOption(doStatusText)) flags |= 0x0004;
  if (o & BrowseOption(doShowFiles)) flags |= 0x4000;
  if (o & BrowseOption(doAllowEdit)) flags |= 0x0010 | 0x0020;
  return flags;
}

// The old picker is moved out before the new one goes in, and is returned so a test can put it
// back afterwards.
FolderPicker SetFolderPicker(FolderPicker picker) {
  FolderPicker old = std::move(Picker());
  Picker() = std::move(picker);
  return old;
}

TKitBrowseDlg::TKitBrowseDlg(QWidget* owner) : QObject(owner), FOwner(owner) {}

// The last selected folder doubles as the start path. On cancel, FSelectedFolder is left as it was
// and false is returned.
bool TKitBrowseDlg::Execute() {
  FolderPickRequest request;
  // With an owner, the dialog sits over that owner's top-level window rather than over the owner
  // itself.
  request.Owner = FOwner ? FOwner->window() : QApplication::activeWindow();
  request.Title = CaptionTitle.empty() ? Caption : CaptionTitle;
  request.StartPath = FSelectedFolder;
  request.Flags = BrowseFlags(Options);
  std::optional<std::string> chosen = Picker() ? Picker()(request) : RealPicker(request);
  if (!chosen) return false;
  FSelectedFolder = *chosen;
  return true;
}

// ---------------------------------------------------------------- edit

TKitBrowseEdit::TKitBrowseEdit(QWidget* owner) : TCustomControl(owner) {
  SetColor(clWindow);
  FEdit = new QLineEdit(this);
  FEdit->setFrame(false);
  // 32767 is the same cap SetMaxLength uses when the limit is 0 (none).
  FEdit->setMaxLength(32767);
  // Lets eventFilter see the editor's key and focus events before the editor does.
  FEdit->installEventFilter(this);
  setFocusProxy(FEdit);
  setCursor(Qt::PointingHandCursor);
  FEdit->setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  connect(FEdit, &QLineEdit::textChanged, this, [this] {
    // OnChange is held back while Loading() is true.
    if (!Loading() && OnChange) OnChange(this);
  });
  // The editor holds the focus for the control: its end of editing is the
  // control's exit.
  connect(FEdit, &QLineEdit::editingFinished, this, [this] {
    if (OnExit) OnExit(this);
  });
  // The editor takes the font and colours first; Layout then places it for the 121 x 21 size.
  CMFontChanged();
  resize(121, 21);
  Layout();
}

TKitBrowseEdit::~TKitBrowseEdit() {
  // Restores the application's flash time if the control dies while the editor still has focus.
  if (FSavedFlashTime >= 0) QApplication::setCursorFlashTime(FSavedFlashTime);
}

std::string TKitBrowseEdit::Text() const {
  return FEdit->text().toStdString();
}

void TKitBrowseEdit::SetText(const std::string& text) {
  QString t = QString::fromStdString(text);
  // A positive FMaxLength cuts longer text; unchanged text then returns early, so OnChange is not
  // raised.
  if (FMaxLength > 0) t = t.left(FMaxLength);
  if (t == FEdit->text()) return;
  FEdit->setText(t);            // raises OnChange once
  FEdit->setCursorPosition(0);  // the caret and the view go to the start
}

bool TKitBrowseEdit::ReadOnly() const {
  return FEdit->isReadOnly();
}
void TKitBrowseEdit::SetReadOnly(bool value) {
  FEdit->setReadOnly(value);
}

void TKitBrowseEdit::SetMaxLength(int length) {
  // A negative limit is stored as 0, meaning no limit.
  FMaxLength = length < 0 ? 0 : length;
  FEdit->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

// For example, a 121 x 21 control gives a button from x 101 to 119 and y 2 to 19; TextRect then
// ends at 100.
TRect TKitBrowseEdit::ButtonRect() const {
  return Rect(Width() - kBorder - CustomButtonWidth(), kBorder, Width() - kBorder,
              Height() - kBorder);
}

TRect TKitBrowseEdit::TextRect() const {
  TRect b = ButtonRect();
  return Rect(kBorder, kBorder, b.Left - 1, Height() - kBorder);
}

void TKitBrowseEdit::Layout() {
  TRect t = TextRect();
  // A control too small for the border and button would give negative sizes, so they are clamped
  // to zero.
  FEdit->setGeometry(t.Left, t.Top, std::max(0, t.Width()), std::max(0, t.Height()));
}

void TKitBrowseEdit::WMSize() {
  Layout();
}

void TKitBrowseEdit::CMFontChanged() {
  FEdit->setFont(Font().ToQFont());
  QPalette pal = FEdit->palette();
  pal.setColor(QPalette::Text, ToQColor(Font().Color()));
  pal.setColor(QPalette::Base, ToQColor(Color()));
  FEdit->setPalette(pal);
  Invalidate();
}

void TKitBrowseEdit::DrawFolderGlyph(Canvas& c, int x, int y) {
  const TColor yellow = clYellow, light = 0x80FFFF, grey = clGray, black = clBlack;
  auto px = [&](int dx, int dy, TColor col) { c.SetPixel(x + dx, y + dy, col); };
  auto hline = [&](int x1, int x2, int dy, TColor col) {
    for (int i = x1; i <= x2; ++i) px(i, dy, col);
  };
  auto vline = [&](int dx, int y1, int y2, TColor col) {
    for (int i = y1; i <= y2; ++i) px(dx, i, col);
  };
  // The tab.
  hline(2, 5, 2, grey);
  px(1, 3, grey);
  px(6, 3, grey);
  hline(2, 5, 3, light);
  // The body: grey top and left, black bottom and right, yellow inside.
  hline(0, 12, 4, grey);
  vline(0, 4, 12, grey);
  for (int dy = 5; dy <= 12; ++dy) hline(1, 11, dy, yellow);
  hline(1, 11, 5, light);
  vline(1, 5, 12, light);
  hline(0, 12, 13, black);
  vline(12, 4, 13, black);
}

void TKitBrowseEdit::Paint() {
  Canvas& c = GetCanvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Color();
  c.FillRect(ClientRect());
  c.DrawEdge(ClientRect(), EDGE_SUNKEN, BF_RECT);
  TRect b = ButtonRect();
  c.Brush.Color = clBtnFace;
  c.FillRect(b);
  if (FButtonDown)
    c.DrawEdge(b, BDR_SUNKENOUTER, BF_RECT);
  else if (FButtonHot)
    c.DrawEdge(b, BDR_RAISEDINNER, BF_RECT);
  // Centres the 13 x 14 glyph. For an 18 x 17 button at (101, 2) this gives (103, 3); while
  // pressed, the glyph shifts one pixel right and down.
  int gx = b.Left + (b.Width() - 13) / 2, gy = b.Top + (b.Height() - 14) / 2;
  if (FButtonDown) ++gx, ++gy;
  // Keeps the glyph from spilling outside the button on a small control.
  c.SetClipRect(b.Intersected(c.ClipRect()));
  DrawFolderGlyph(c, gx, gy);
}

void TKitBrowseEdit::mousePressEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  // A press counts as a button press only with the left button, only while enabled and only inside
  // ButtonRect; the base handler always runs.
  if (e->button() == Qt::LeftButton && isEnabled() && ButtonRect().Contains(p.x(), p.y())) {
    FButtonDown = true;
    Repaint();
  }
  TCustomControl::mousePressEvent(e);
}

void TKitBrowseEdit::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  // Relies on setMouseTracking(true) from the constructor, so hot tracking works without a button
  // held.
  bool hot = ButtonRect().Contains(p.x(), p.y());
  if (hot != FButtonHot) {
    FButtonHot = hot;
    Invalidate();
  }
  TCustomControl::mouseMoveEvent(e);
}

void TKitBrowseEdit::mouseReleaseEvent(QMouseEvent* e) {
  // Captured before FButtonDown is cleared. The browse only opens if the press started on the
  // button and the release ends inside it, after the base handler has run.
  bool wasDown = FButtonDown;
  QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton && FButtonDown) {
    FButtonDown = false;
    Repaint();
  }
  TCustomControl::mouseReleaseEvent(e);
  if (wasDown && e->button() == Qt::LeftButton && ButtonRect().Contains(p.x(), p.y()))
    DoOnBrowseClick(this, 0);
}

void TKitBrowseEdit::CMMouseLeave() {
  if (FButtonHot) {
    FButtonHot = false;
    Invalidate();
  }
}

void TKitBrowseEdit::DoOnBrowseClick(QObject*, int) {
  TKitBrowseDlg dlg(window());
  dlg.StartFolder = StartFolder;
  dlg.Options = Options;
  // Without StartWithLast, or with empty text, the dialog opens with no start path.
  if (StartWithLast && !Text().empty()) dlg.SetPath(Text());
  // OnExecute may change the dialog's caption, options or path before it runs.
  if (OnExecute) OnExecute(this, &dlg);
  if (dlg.Execute()) SetText(dlg.SelectedFolder());
}

bool TKitBrowseEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEdit && event->type() == QEvent::KeyPress) {
    // The keys that open a drop-down open the picker.
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked off so keypad arrows count as well.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
        (key->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
      if (isEnabled()) DoOnBrowseClick(this, 0);
      // Both keys are consumed even when disabled, so the editor never sees them.
      return true;
    }
  }
  if (watched == FEdit) {
    // The caret blinks at the control's rate while it has the focus
    // (the flash time is a whole on-off cycle).
    if (event->type() == QEvent::FocusIn && FBlinkRate > 0) {
      // Only the first FocusIn saves, so a repeated FocusIn cannot overwrite the saved value with
      // the control's own rate.
      if (FSavedFlashTime < 0) FSavedFlashTime = QApplication::cursorFlashTime();
      // For example, the default 200 ms rate gives a 400 ms on-off cycle.
      QApplication::setCursorFlashTime(2 * FBlinkRate);
    } else if (event->type() == QEvent::FocusOut && FSavedFlashTime >= 0) {
      QApplication::setCursorFlashTime(FSavedFlashTime);
      FSavedFlashTime = -1;
    }
  }
  return TCustomControl::eventFilter(watched, event);
}

}  // namespace tarnick
