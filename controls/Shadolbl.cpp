/*
 * Draws a label's caption with optional shadow and highlight copies offset from it, over a plain
 * or gradient background, and can colour the text itself with a two- or three-colour gradient, one
 * character at a time. TShadow holds a copy's visibility, colour and offset and reports every
 * change through OnChange; the label hooks both its copies to ShadowChanged. Between gives the
 * interpolated colours used by GradBitmap, GradRect and GradientRun, and SplitChars cuts the text
 * into characters with widths. Paint draws the background, then the shadow, the highlight and the
 * text, on a bitmap when Flickerless.
 */
#include "controls/Shadolbl.h"

#include <QString>
#include <algorithm>

namespace tarnick {

// ---------------------------------------------------------------- shadow

void TShadow::Changed() {
  // Every setter and Assign reports here; nothing happens without a handler.
  if (OnChange) OnChange(this);
}

void TShadow::SetShadowVisible(bool v) {
  // An unchanged value raises no change; the other setters do the same.
  if (v == FVisible) return;
  FVisible = v;
  Changed();
}

void TShadow::SetShadowColor(TColor c) {
  if (c == FColor) return;
  FColor = c;
  Changed();
}

void TShadow::SetShadowLeft(int v) {
  if (v == FOffsetLeft) return;
  FOffsetLeft = v;
  Changed();
}

void TShadow::SetShadowTop(int v) {
  if (v == FOffsetTop) return;
  FOffsetTop = v;
  Changed();
}

void TShadow::Assign(const TShadow& source) {
  // All four values are copied and one change is raised, even when nothing differs.
  FVisible = source.FVisible;
  FColor = source.FColor;
  FOffsetLeft = source.FOffsetLeft;
  FOffsetTop = source.FOffsetTop;
  Changed();
}

// ---------------------------------------------------------------- gradients

void GetRGB(TColor color, int& r, int& g, int& b) {
  // ColorToRGB runs first, so named system colours also give their channels.
  const TColor c = ColorToRGB(color);
  r = GetRValue(c);
  g = GetGValue(c);
  b = GetBValue(c);
}

namespace {

// c1 + d * k / n per channel, truncated toward zero (exact, in integers).
TColor Between(TColor c1, TColor c2, int k, int n) {
  int r1, g1, b1, r2, g2, b2;
  GetRGB(c1, r1, g1, b1);
  GetRGB(c2, r2, g2, b2);
  // With no steps between the colours the first is returned; GradBitmap reaches this for a strip
  // one pixel long.
  if (n <= 0) return RGB(r1, g1, b1);
  // E.g. a red channel from 0 to 255 with k 1 of n 2 gives 127; k equal to n gives c2 exactly.
  return RGB(r1 + (r2 - r1) * k / n, g1 + (g2 - g1) * k / n, b1 + (b2 - b1) * k / n);
}

}  // namespace

void GradBitmap(TBitmap& bitmap, TColor c1, TColor c2, bool vertical) {
  const int h = bitmap.Height(), w = bitmap.Width();
  if (h < 1 || w < 1) return;
  Canvas& c = bitmap.GetCanvas();
  // The caller's brush is saved here and restored after the loop.
  const TBrush brush = c.Brush;
  c.Brush.Style = bsSolid;
  // A row (or column) at a time, in logical pixels, whatever the ratio.
  const int n = vertical ? h : w;
  for (int k = 0; k < n; ++k) {
    // k runs over n-1 steps, so the first line is c1 and the last is c2; a height of 3 gives c1,
    // the midpoint and c2.
    c.Brush.Color = Between(c1, c2, k, n - 1);
    c.FillRect(vertical ? Rect(0, k, w, k + 1) : Rect(k, 0, k + 1, h));
  }
  c.Brush = brush;
}

void GradRect(Canvas& canvas, const TRect& r, TColor c1, TColor c2, bool vertical) {
  if (r.Width() < 1 || r.Height() < 1) return;
  // A thin strip is filled and then stretched. Vertical: one column by the full height.
  // Horizontal: the full width by a twentieth of the height plus one, e.g. a height of 45 gives 3
  // rows.
  TBitmap strip = vertical ? TBitmap(1, r.Height()) : TBitmap(r.Width(), r.Height() / 20 + 1);
  GradBitmap(strip, c1, c2, vertical);
  canvas.CopyMode = SRCCOPY;
  canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), strip.Image(), 0, 0, strip.Width(),
                    strip.Height(), SRCCOPY);
}

std::vector<TextChar> SplitChars(const std::string& text) {
  std::vector<TextChar> out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The UTF-8 lead byte gives the sequence length; a continuation byte or other stray byte is
    // taken alone.
    std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut short by the end of the string keeps only the bytes present.
    len = std::min(len, text.size() - i);
    std::string bytes = text.substr(i, len);
    // value(0) gives 0 when the conversion yields nothing, and 0 counts as single width.
    const char32_t cp = QString::fromStdString(bytes).toUcs4().value(0);
    // Single-width characters count 1 and all others 2; Paint sums these widths to find the
    // three-colour split.
    const bool single = cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F);
    out.push_back({bytes, single ? 1 : 2});
    i += len;
  }
  return out;
}

// ---------------------------------------------------------------- label

TShadowLabel::TShadowLabel(QWidget* owner) : TLabel(owner) {
  // The highlight defaults to white, one pixel up and left. It is set before OnChange is hooked,
  // so construction asks for no repaint.
  FHighlight.SetShadowColor(clWhite);
  FHighlight.SetShadowLeft(-1);
  FHighlight.SetShadowTop(-1);
  FHighlight.OnChange = [this](TShadow*) { ShadowChanged(); };
  FShadow.OnChange = [this](TShadow*) { ShadowChanged(); };
}

TShadowLabel::~TShadowLabel() {
  // Cleared so that no change raised while the members are destroyed calls back into the label.
  FHighlight.OnChange = nullptr;
  FShadow.OnChange = nullptr;
}

void TShadowLabel::SetEllipsis(TEllipsis e) {
  if (e == FEllipsis) return;
  FEllipsis = e;
  Invalidate();
}

void TShadowLabel::SetGradateVert(bool v) {
  if (v == FGradateVert) return;
  FGradateVert = v;
  Invalidate();
}

void TShadowLabel::SetGradation(bool v) {
  if (v == FGradation) return;
  FGradation = v;
  Invalidate();
}

void TShadowLabel::SetGradationColor(TColor c) {
  if (c == FGradationColor) return;
  FGradationColor = c;
  Invalidate();
}

void TShadowLabel::SetHighlight(const TShadow* s) {
  if (!s) return;
  // A null pointer is ignored. Assign also raises a change, which reaches ShadowChanged.
  FHighlight.Assign(*s);
  Invalidate();
}

void TShadowLabel::SetShadow(const TShadow* s) {
  if (!s) return;
  FShadow.Assign(*s);
  Invalidate();
}

void TShadowLabel::SetTextGradation(TTextGradation g) {
  if (g == FTextGradation) return;
  FTextGradation = g;
  Invalidate();
}

void TShadowLabel::SetTextGradationColor(TColor c) {
  if (c == FTextGradationColor) return;
  FTextGradationColor = c;
  // The colour is used only while a text gradient is on, so only then is a repaint asked for.
  if (FTextGradation != tgNone) Invalidate();
}

void TShadowLabel::SetTextMidColor(TColor c) {
  if (c == FTextMidColor) return;
  FTextMidColor = c;
  // Only the three-colour gradient uses the middle colour.
  if (FTextGradation == tg3Colors) Invalidate();
}

unsigned TShadowLabel::DrawFlags() const {
  // One set of flags serves every DrawText in Paint, so the measure, the copies and the text lay
  // out alike.
  unsigned flags = AlignmentFlags(Alignment()) | DT_EXPANDTABS;
  if (WordWrap()) flags |= DT_WORDBREAK;
  if (!ShowAccelChar()) flags |= DT_NOPREFIX;
  if (FEllipsis == elEnd) flags |= DT_END_ELLIPSIS;
  if (FEllipsis == elPath) flags |= DT_PATH_ELLIPSIS;
  return flags;
}

void TShadowLabel::GradientRun(Canvas& c, const std::vector<TextChar>& s, TColor c1, TColor c2,
                               int& x, const TRect& r, unsigned flags) {
  const int n = static_cast<int>(s.size());
  if (n == 0) return;
  // A single character is drawn in c1 alone, in a cell reaching the right edge.
  if (n == 1) {
    TRect cell = Rect(x, r.Top, r.Right, r.Bottom);
    c.Font.SetColor(ColorToRGB(c1));
    c.DrawText(s[0].Bytes, cell, flags);
    x += c.TextWidth(s[0].Bytes);
    return;
  }
  // Outline fonts have no overhang.
  const int overhang = 0;
  for (int k = 0; k < n; ++k) {
    c.Font.SetColor(Between(c1, c2, k, n - 1));
    // Each cell is exactly the character's width, so the next one starts where this one ends. x is
    // left at the end, so a following run continues from there.
    TRect cell = Rect(x, r.Top, x + (c.TextWidth(s[k].Bytes) - overhang), r.Bottom);
    c.DrawText(s[k].Bytes, cell, flags);
    x = cell.Right;
  }
}

void TShadowLabel::Paint() {
  // The text; an empty caption or a lone accelerator mark gets a blank.
  const std::string text = LabelText();
  const unsigned flags = DrawFlags();
  // The drawing surface.
  const bool offscreen = Flickerless && !Transparent();
  TBitmap bmp(0, 0, GetCanvas().Ratio());
  // At least 1 by 1, so a control with no area still gets a bitmap.
  if (offscreen) bmp.SetSize(std::max(1, Width()), std::max(1, Height()));
  Canvas& c = offscreen ? bmp.GetCanvas() : GetCanvas();
  // The background.
  TRect r = ClientRect();
  if (!Transparent()) {
    if (!FGradation) {
      c.Brush.Color = Color();
      c.Brush.Style = bsSolid;
      c.FillRect(r);
    } else if (Flickerless) {
      GradBitmap(bmp, FGradationColor, Color(), FGradateVert);
    } else {
      GradRect(c, r, FGradationColor, Color(), FGradateVert);
    }
  }
  // Font, clear brush.
  c.Font = Font();
  c.Brush.Style = bsClear;
  // Measure and lay out.
  TRect calc = r;
  // DT_CALCRECT only measures; the height it returns places the text block for the layout.
  const int th = c.DrawText(text, calc, flags | DT_CALCRECT);
  r = ClientRect();
  // E.g. a height of 40 and a text height of 16 move the text down 12.
  if (Layout() == tlCenter) r.Offset(0, (Height() - th) / 2);
  if (Layout() == tlBottom) r.Offset(0, Height() - th);
  // The copies' rectangles and the colours.
  TRect hr = r, sr = r;
  hr.Offset(FHighlight.OffsetLeft(), FHighlight.OffsetTop());
  sr.Offset(FShadow.OffsetLeft(), FShadow.OffsetTop());
  const bool enabled = Enabled();
  // A disabled label draws its copies and plain text in fixed system colours.
  const TColor shadowColor = enabled ? FShadow.Color() : clGray;
  const TColor highlightColor = enabled ? FHighlight.Color() : clBtnHighlight;
  const TColor textColor = enabled ? Font().Color() : clBtnShadow;
  // Shadow, then highlight.
  if (FShadow.Visible()) {
    c.Font.SetColor(shadowColor);
    c.DrawText(text, sr, flags);
  }
  if (FHighlight.Visible()) {
    c.Font.SetColor(highlightColor);
    c.DrawText(text, hr, flags);
  }
  // The text, with a gradient over two or more characters.
  const std::vector<TextChar> chars = SplitChars(text);
  const int n = static_cast<int>(chars.size());
  // No gradient, or a single character, falls back to plain drawing in textColor.
  if (FTextGradation != tgNone && n > 1) {
    int x = r.Left;
    const TColor first = Font().Color();
    // With only two characters there is no middle, so both modes run from the first colour to the
    // end colour.
    if (FTextGradation == tg2Colors || n == 2) {
      GradientRun(c, chars, first, FTextGradationColor, x, r, flags);
    } else {
      // Split after the character holding byte (bytes / 2), counted from 1.
      int bytes = 0;
      for (const TextChar& ch : chars) bytes += ch.Width;
      const int mid = bytes / 2;
      std::size_t split = 0;
      // E.g. "abcde" sums to 5, mid is 2, and the loop stops with split 2: "ab" runs from the
      // first colour to the middle one, "cde" from the middle to the end.
      for (int seen = 0; split < chars.size() && seen < mid; ++split) seen += chars[split].Width;
      std::vector<TextChar> head(chars.begin(), chars.begin() + split);
      std::vector<TextChar> tail(chars.begin() + split, chars.end());
      GradientRun(c, head, first, FTextMidColor, x, r, flags);
      // A one-character tail is drawn in the end colour, since a single-character run uses only
      // its first colour.
      if (tail.size() == 1)
        GradientRun(c, tail, FTextGradationColor, FTextGradationColor, x, r, flags);
      else
        GradientRun(c, tail, FTextMidColor, FTextGradationColor, x, r, flags);
    }
  } else {
    c.Font.SetColor(textColor);
    c.DrawText(text, r, flags);
  }
  // One copy onto the control.
  if (offscreen) GetCanvas().BitBlt(0, 0, Width(), Height(), bmp.Image(), 0, 0, SRCCOPY);
}

}  // namespace tarnick
