/*
 * Describes the progress window's controls as a static table that TFormLoader turns into
 * TProgressForm1's children and fills its member pointers from. Each row gives a kind, a rectangle
 * and a look function. The look casts the widget that was made to that kind and sets its colours
 * and fonts. Rows are made in table order and later ones are drawn over earlier ones, so the
 * whole-window surface shape comes first and the cancel button last.
 */
#include "app/Progresswindow1Layout.h"

#include "app/Progresswindow1.h"

namespace tarnick {

namespace {

// Gives the control its own font and stops it following the form's, which the form's constructor
// sets to the 12-point gothic one.
void OwnFont(TControl& c, const TFont& font) {
  c.SetFont(font);
  c.SetParentFont(false);
}

// ---------------------------------------------------------------- looks

void SurfaceShape(QWidget& w) {
  auto& s = As<TRectShape>(w);
  s.Brush.Color = LayoutPanelColor;
  s.Pen.Color = clBlack;
}

// Shape1 at (5,5), 82x62, encloses Image1 at (6,6), 80x60, so this white pen draws a one-pixel
// border round the preview with the black fill behind it.
void PreviewFrame(QWidget& w) {
  auto& s = As<TRectShape>(w);
  s.Brush.Color = clBlack;
  s.Pen.Color = clWhite;
}

// The two labels stand 12 pixels apart but their text is taller: each
// shows its text alone, so Label2 never hides the foot of Label1's (an
// underscore in a name).
void NameText(QWidget& w) {
  auto& l = As<TAutoLabel>(w);
  l.SetColor(LayoutPanelColor);
  l.SetTransparent(true);
  OwnFont(l, LayoutFont("Tahoma", 12, LayoutTextColor, true, DEFAULT_CHARSET));
}

// The percent text reflects the share the view passes in; the row's Max of 10 is replaced by the
// batch's file count when a batch starts.
void BatchBar(QWidget& w) {
  auto& p = As<TdxfProgressBar>(w);
  p.SetBeginColor(clGray);
  p.SetEndColor(clWhite);
  p.SetBevelOuter(bvLowered);
  p.SetBarBevelOuter(bvNone);
  p.SetStyle(sExSolid);
  p.SetOrientation(orHorizontal);
  p.SetStep(1);
  p.SetShowText(true);
  p.SetShowTextStyle(stsPercent);
  p.SetTransparentGlyph(true);
  OwnFont(p, LayoutFont(LayoutGothic, 11, LayoutTextColor));
}

void ButtonPanel(QWidget& w) {
  auto& p = As<TWinPanel>(w);
  p.BevelOuter = TWinPanel::bvNone;
  p.SetColor(clGray);
}

void CancelButton(QWidget& w) {
  auto& b = As<TPCVFadeButton>(w);
  b.SetShowHint(true);
  b.setCursor(Qt::PointingHandCursor);
  OwnFont(b, LayoutFont("Tahoma", 12, clWhite, true, DEFAULT_CHARSET));
  b.SetCaptionOverColor(clYellow);
  b.SetColor(clSilver);
  b.SetDestColor(clSilver);
  b.SetShowBorder(true);
  b.SetBorderHeight(1);
  b.SetBorderColor(clGray);
  b.SetBorderDestColor(clBlack);
  b.SetFadeOnOver(true);
  b.SetFadeOnLeave(true);
  b.SetStep(2);
  b.SetSpeed(12);
}

// ---------------------------------------------------------------- rows

using F = TProgressForm1;
namespace T = ProgressForm1Text;

// Panel1 comes before Button1, which names it as its parent, so the button's (0,0) sits at (376,4)
// in the window's top right corner, inside the fixed 401x72 window.
const TControlRow Rows[] = {
    {.Name = "Shape0",
     .Kind = TKind::Shape,
     .Rect = {0, 0, 400, 72},
     .Look = SurfaceShape,
     .Member = Into<&F::Shape0>},
    {.Name = "Shape1",
     .Kind = TKind::Shape,
     .Rect = {5, 5, 82, 62},
     .Look = PreviewFrame,
     .Member = Into<&F::Shape1>},
    {.Name = "Image1", .Kind = TKind::Image, .Rect = {6, 6, 80, 60}, .Member = Into<&F::Image1>},
    // The labels size themselves to their text.
    {.Name = "Label1",
     .Kind = TKind::AutoLabel,
     .Rect = {96, 20},
     .Caption = T::NamesAtStart,
     .Look = NameText,
     .Member = Into<&F::Label1>},
    {.Name = "Label2",
     .Kind = TKind::AutoLabel,
     .Rect = {96, 32},
     .Caption = T::SizesAtStart,
     .Look = NameText,
     .Member = Into<&F::Label2>},
    {.Name = "ProgressBar1",
     .Kind = TKind::ProgressBar,
     .Rect = {92, 48, 300, 15},
     .Look = BatchBar,
     .Min = 0,
     .Max = 10,
     .Position = 0,
     .Member = Into<&F::ProgressBar1>},
    {.Name = "Panel1",
     .Kind = TKind::Panel,
     .Rect = {376, 4, 20, 20},
     .Look = ButtonPanel,
     .Member = Into<&F::Panel1>},
    {.Name = "Button1",
     .Kind = TKind::FadeButton,
     .Parent = "Panel1",
     .Rect = {0, 0, 20, 20},
     .Caption = T::CancelCaption,
     .Hint = T::CancelHint,
     .Look = CancelButton,
     .Member = Into<&F::Button1>},
};

}  // namespace

// Hands out a view of the static table; no rows are copied or made here.
std::span<const TControlRow> ProgressForm1Layout() {
  return Rows;
}

}  // namespace tarnick
