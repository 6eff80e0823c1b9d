/*
 * Implements a combo box that paints its field, drop button and list lines itself, plus an item
 * list (TComboItems) that forwards to the box's string methods and turns their negative results
 * into exceptions. The open list's delegate and Render both reach PaintItem, which points the
 * shared FCanvas at a given image, sets the brush and font for the item's state, calls DrawItem
 * and then detaches the canvas, so DrawItem only has a valid target during a PaintItem call.
 * OnChange follows a user's choice or typing in the field, and OnDropDown comes before the list
 * opens.
 */
#include "toolkit/ComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include <algorithm>

#include "engine/Exception.h"

namespace tarnick {

namespace {

// Paints the open list's lines through the combo box's DrawItem.
class ItemDelegate : public QStyledItemDelegate {
 public:
  // Parented to the box, so Qt deletes the delegate with it.
  explicit ItemDelegate(TCustomComboBox* box) : QStyledItemDelegate(box), FBox(box) {}

  void paint(QPainter* p, const QStyleOptionViewItem& opt,
             const QModelIndex& index) const override {
    // An empty row has nothing to paint, and skipping it keeps MakeSurface from getting a zero
    // size.
    if (opt.rect.isEmpty()) return;
    // Each line is painted into its own image at the painter's pixel ratio and then drawn at the
    // row's place, which is why PaintItem gets a rectangle starting at 0, 0.
    QImage img = MakeSurface(opt.rect.size(), p->device()->devicePixelRatioF());
    unsigned state = 0;
    if (opt.state & QStyle::State_Selected) state |= ODS_SELECTED;
    if (opt.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
    FBox->PaintItem(img, index.row(), Rect(0, 0, opt.rect.width(), opt.rect.height()), state);
    p->drawImage(QPointF(opt.rect.topLeft()), img);
  }

  // Every row is as high as GetItemHeight says; the width is the one the view offers.
  QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    return QSize(opt.rect.width(), FBox->GetItemHeight(index.row()));
  }

 private:
  TCustomComboBox* FBox;
};

// The drop button's width, shared by FieldRect and Render so the field ends where the button
// begins.
constexpr int ButtonWidth = 17;

}  // namespace

int TComboItems::Add(const std::string& text) {
  return FOwner.AddString(text);
}

// A negative index appends (see InsertString); only an index past the end throws.
void TComboItems::Insert(int index, const std::string& text) {
  if (FOwner.InsertString(index, text) < 0)
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

void TComboItems::Delete(int index) {
  if (FOwner.DeleteString(index) < 0)
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

void TComboItems::Clear() {
  FOwner.ResetContent();
}

int TComboItems::Count() const {
  return FOwner.count();
}

// GetLBText answers the text's length, so an empty item gives 0 and is not a failure; only a
// negative result throws.
std::string TComboItems::Get(int index) const {
  std::string out;
  if (FOwner.GetLBText(index, out) < 0)
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return out;
}

int TComboItems::IndexOf(const std::string& text) const {
  return FOwner.findText(QString::fromStdString(text), Qt::MatchExactly);
}

TCustomComboBox::TCustomComboBox(QWidget* parent) : QComboBox(parent), FItems(*this) {
  setItemDelegate(new ItemDelegate(this));
  // Enter in an editable field does not add the typed text as a new item.
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(8);
  FFont.OnChange = [this] {
    setFont(FFont.ToQFont());
    CMFontChanged();
  };
  setFont(FFont.ToQFont());
  // activated comes only from the user's choice, so SetItemIndex and the string methods never
  // raise OnChange.
  connect(this, &QComboBox::activated, this, [this](int) { Change(); });
  // A new QComboBox is not editable, so this call does make it editable and connects its line
  // edit.
  SetStyle(csDropDown);
}

TCustomComboBox::~TCustomComboBox() {
  FFont.OnChange = nullptr;
}

// An index outside the list clears the selection: with 3 items, SetItemIndex(5) selects nothing.
void TCustomComboBox::SetItemIndex(int index) {
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  const bool editable = style == csDropDown;
  // An unchanged style returns early, so the line edit's signal is never connected twice.
  if (editable == isEditable()) return;
  setEditable(editable);
  // setEditable makes a new line edit; its textEdited comes only from typing, not from setText.
  if (editable && lineEdit()) {
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { Change(); });
  }
  update();
}

void TCustomComboBox::SetItemHeight(int height) {
  if (height == FItemHeight) return;
  FItemHeight = height;
  // Makes the view ask the delegate's sizeHint again, so rows take the new height.
  if (view()) view()->doItemsLayout();
  update();
}

void TCustomComboBox::SetDroppedWidth(int width) {
  FDroppedWidth = width;
  // The open list is never narrower than the field itself.
  if (view()) view()->setMinimumWidth(std::max(width, this->width()));
}

void TCustomComboBox::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  CMColorChanged();
}

// Qt selects the first item added to an empty list; the native list keeps
// nothing selected until told.
int TCustomComboBox::AddString(const std::string& text) {
  const int before = currentIndex();
  addItem(QString::fromStdString(text));
  // Example: on an empty list before is -1, addItem makes item 0 current, and it is set back to
  // -1; the answer is 0.
  if (before < 0 && currentIndex() >= 0) setCurrentIndex(-1);
  return count() - 1;
}

int TCustomComboBox::InsertString(int index, const std::string& text) {
  // A negative index and an index equal to the count both append; only a larger one fails with -1.
  if (index < 0) index = count();
  if (index > count()) return -1;
  const int before = currentIndex();
  insertItem(index, QString::fromStdString(text));
  if (before < 0 && currentIndex() >= 0) setCurrentIndex(-1);
  return index;
}

int TCustomComboBox::DeleteString(int index) {
  if (index < 0 || index >= count()) return -1;
  // Deleting the selected item leaves nothing selected.
  const bool wasCurrent = index == currentIndex();
  removeItem(index);
  if (wasCurrent) setCurrentIndex(-1);
  // Answers the number of items left.
  return count();
}

void TCustomComboBox::ResetContent() {
  clear();
}

int TCustomComboBox::GetLBText(int index, std::string& out) const {
  if (index < 0 || index >= count()) return -1;
  out = itemText(index).toStdString();
  return int(out.size());
}

// Every item has the same height; the index is not used.
int TCustomComboBox::GetItemHeight(int) const {
  return FItemHeight;
}

// Fills with the brush PaintItem chose and writes the text 2 pixels in at the top; an index
// outside the list only fills.
void TCustomComboBox::DrawItem(int index, const TRect& rect, unsigned) {
  FCanvas.FillRect(rect);
  if (index >= 0 && index < count())
    FCanvas.TextOut(rect.Left + 2, rect.Top, itemText(index).toStdString());
}

void TCustomComboBox::PaintItem(QImage& image, int index, const TRect& rect, unsigned state) {
  FCanvas.SetTarget(&image);
  FCanvas.ClearClip();
  FCanvas.Font = FFont;
  FCanvas.Brush.Style = bsSolid;
  FCanvas.Brush.Color = FColor;
  FCanvas.Pen = TPen{};
  // A selected item uses the highlight colours, set before DrawItem so that it draws with them.
  if (state & ODS_SELECTED) {
    FCanvas.Brush.Color = clHighlight;
    FCanvas.Font.SetColor(clHighlightText);
  }
  if (index < 0) {
    FCanvas.FillRect(rect);
  } else {
    DrawItem(index, rect, state);
  }
  // Drawn after the item, so it stays on top of it.
  if (state & ODS_FOCUS) FCanvas.DrawFocusRect(rect);
  FCanvas.SetTarget(nullptr);
}

TRect TCustomComboBox::FieldRect() const {
  // The inside of the 2-pixel sunken edge less one more pixel, left of the button: at 100 x 21 it
  // is {3, 3, 80, 18}.
  return TRect{3, 3, width() - 2 - ButtonWidth - 1, height() - 3};
}

void TCustomComboBox::Render(QImage& image) {
  Canvas c(&image);
  const int w = c.Width(), h = c.Height();
  c.Brush.Color = FColor;
  c.FillRect(Rect(0, 0, w, h));
  c.DrawEdge(Rect(0, 0, w, h), EDGE_SUNKEN, BF_RECT);
  const TRect button{w - 2 - ButtonWidth, 2, w - 2, h - 2};
  c.Brush.Color = clBtnFace;
  c.FillRect(button);
  c.DrawEdge(button, EDGE_RAISED, BF_RECT);
  const TColor arrow = testAttribute(Qt::WA_ForceDisabled) ? clGrayText : clBtnText;
  const int cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2 - 1;
  // Four rows of 7, 5, 3 and 1 pixels, centred on cx; at a width of 100 the button is {81, 2, 98,
  // h - 2}, cx is 89, and the first row runs from 86 to 92.
  for (int row = 0; row < 4; ++row)
    for (int x = cx - 3 + row; x <= cx + 3 - row; ++x) c.SetPixel(x, cy + row, arrow);
  // An editable box shows its text in the line edit, so only a list-only box paints the current
  // item here, highlighted while it has the focus and its list is closed.
  if (!isEditable()) {
    const bool dropped = view() && view()->isVisible();
    const unsigned state =
        ODS_COMBOBOXEDIT | (hasFocus() && !dropped ? ODS_SELECTED | ODS_FOCUS : 0u);
    PaintItem(image, currentIndex(), FieldRect(), state);
  }
}

QImage TCustomComboBox::Snapshot() {
  QImage img = MakeSurface(size(), devicePixelRatioF());
  Render(img);
  return img;
}

QImage TCustomComboBox::PaintListItem(int index, int width, bool selected) {
  // At least 1 pixel each way, so the image is never empty.
  const QSize size(std::max(1, width), std::max(1, GetItemHeight(index)));
  QImage img = MakeSurface(size, devicePixelRatioF());
  PaintItem(img, index, Rect(0, 0, size.width(), size.height()), selected ? ODS_SELECTED : 0);
  return img;
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::showPopup() {
  // Raised before the list is sized and shown, so a handler may fill it first.
  DropDown();
  const int wanted = std::max(FDroppedWidth, width());
  view()->setMinimumWidth(wanted);
  QComboBox::showPopup();
  QWidget* popup = view()->window();
  // When the view has no window of its own there is no popup to move.
  if (!popup || popup == window()) return;
  if (popup->width() < wanted) popup->resize(wanted, popup->height());
  // The list opens below its field, as a drop-down list does, not over it
  // lined up on the current item (which would cover what lies above).
  // Where the screen ends first, it opens above the field.
  const QPoint below = mapToGlobal(QPoint(0, height()));
  const QScreen* screen = this->screen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  int top = below.y();
  // Example: field from 679 to 700, a popup 200 high and a screen ending at 767: 900 goes past
  // 768, and 479 is still on the screen, so the list opens at 479.
  if (room.isValid() && top + popup->height() > room.bottom() + 1 &&
      mapToGlobal(QPoint(0, 0)).y() - popup->height() >= room.top())
    top = mapToGlobal(QPoint(0, 0)).y() - popup->height();
  popup->move(below.x(), top);
}

void TCustomComboBox::paintEvent(QPaintEvent*) {
  QImage img = MakeSurface(size(), devicePixelRatioF());
  Render(img);
  QPainter p(this);
  p.drawImage(QPointF(0, 0), img);
}

}  // namespace tarnick
