/*
 * TCustomLabel is a graphic control that draws its caption. Each setter returns early when the
 * value is unchanged. Setters that can change the text's size call AdjustBounds, which measures
 * through DoDrawText with DT_CALCRECT. Paint fills the background unless the label is transparent,
 * shifts the text down for a bottom or centre layout, and draws through DoDrawText, which handles
 * accelerator prefixes and the disabled look.
 */
#include "toolkit/Label.h"

#include "toolkit/Accessible.h"

namespace tarnick {

// taRightJustify and taCenter map to their flags, and any other value maps to DT_LEFT.
unsigned AlignmentFlags(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return DT_RIGHT;
    case taCenter:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

TCustomLabel::TCustomLabel(QWidget* parent) : TGraphicControl(parent) {
  SetParentColor(true);
  SetBounds(Left(), Top(), 65, 17);
}

void TCustomLabel::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  AdjustBounds();
  Invalidate();
  NotifyAccessibleName(this);
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
  if (layout == FLayout) return;
  FLayout = layout;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool wrap) {
  if (wrap == FWordWrap) return;
  FWordWrap = wrap;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show) {
  if (show == FShowAccelChar) return;
  FShowAccelChar = show;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool transparent) {
  if (transparent == FTransparent) return;
  FTransparent = transparent;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
  if (autoSize == FAutoSize) return;
  FAutoSize = autoSize;
  AdjustBounds();
}

void TCustomLabel::CMFontChanged() {
  AdjustBounds();
  Invalidate();
}

std::string TCustomLabel::LabelText() const {
  // An empty caption, or a lone "&" while prefixes are shown, gets a trailing space, so the text
  // handed to DrawText is never empty and never a bare prefix character.
  if (FCaption.empty() || (FShowAccelChar && FCaption == "&")) return FCaption + " ";
  return FCaption;
}

void TCustomLabel::AdjustBounds() {
  // Nothing happens without AutoSize or while loading. The measure starts from the client
  // rectangle, so with word wrap the text breaks at the current width.
  if (!FAutoSize || Loading()) return;
  TRect r = ClientRect();
  DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0));
  int x = Left();
  // A right-justified label keeps its right edge. For example, Left 10, Width 65 and a measured
  // width of 40 give x 35, so the right edge stays at 75.
  if (FAlignment == taRightJustify) x += Width() - r.Right;
  SetBounds(x, Top(), r.Right, r.Bottom);
}

void TCustomLabel::DoDrawText(TRect& r, unsigned flags) {
  Canvas& c = GetCanvas();
  // Without ShowAccelChar, "&" is drawn as a literal character.
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  c.Font = Font();
  c.Brush.Style = bsClear;
  const std::string text = LabelText();
  // Measuring returns before the enabled check, so a disabled label sizes the same as an enabled
  // one.
  if (flags & DT_CALCRECT) {
    c.DrawText(text, r, flags);
    return;
  }
  if (!Enabled())
    DrawDisabledText(c, text, r, flags);
  else
    c.DrawText(text, r, flags);
}

void TCustomLabel::Paint() {
  Canvas& c = GetCanvas();
  if (!FTransparent) {
    c.Brush.Color = Color();
    c.Brush.Style = bsSolid;
    c.FillRect(ClientRect());
  }
  c.Brush.Style = bsClear;
  TRect r = ClientRect();
  const unsigned style =
      DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | AlignmentFlags(FAlignment);
  if (FLayout != tlTop) {
    TRect calc = r;
    DoDrawText(calc, style | DT_CALCRECT);
    // The offset uses the measured height. With Height 17 and text 13 tall, a bottom layout moves
    // the text 4 pixels down and a centre layout moves it 2.
    r.Offset(0, FLayout == tlBottom ? Height() - calc.Bottom : (Height() - calc.Bottom) / 2);
  }
  DoDrawText(r, style);
}

}  // namespace tarnick
