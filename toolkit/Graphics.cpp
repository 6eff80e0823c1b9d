/*
 * Converts the layouts' colours and fonts into Qt's. System colours resolve through a fixed table
 * rather than the desktop, so ToQColor and FixedSystemPalette give the same values under any
 * theme. Layout font names go through a substitution table that InstallFontSubstitutes reads once,
 * both into ResolvedFaces for SubstituteFace and into Qt's own substitution list; ToQFont turns
 * the signed height into a pixel size. TRect keeps right and bottom exclusive, so its QRect
 * conversions go through width and height.
 */
#include "toolkit/Graphics.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tarnick {

namespace {

// The system colours with the values of a default desktop of the platform
// the window layouts were drawn on.
constexpr TColor SystemColors[] = {
    RGB(200, 200, 200),  // 0  scroll bar
    RGB(0, 0, 0),        // 1  desktop
    RGB(153, 180, 209),  // 2  active caption
    RGB(191, 205, 219),  // 3  inactive caption
    RGB(240, 240, 240),  // 4  menu
    RGB(255, 255, 255),  // 5  window
    RGB(100, 100, 100),  // 6  window frame
    RGB(0, 0, 0),        // 7  menu text
    RGB(0, 0, 0),        // 8  window text
    RGB(0, 0, 0),        // 9  caption text
    RGB(180, 180, 180),  // 10 active border
    RGB(244, 247, 252),  // 11 inactive border
    RGB(171, 171, 171),  // 12 application workspace
    RGB(0, 120, 215),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(240, 240, 240),  // 15 button face
    RGB(160, 160, 160),  // 16 button shadow
    RGB(109, 109, 109),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(0, 0, 0),        // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(105, 105, 105),  // 21 3D dark shadow
    RGB(227, 227, 227),  // 22 3D light
    RGB(0, 0, 0),        // 23 info text
    RGB(255, 255, 225),  // 24 info background
    RGB(0, 0, 0),        // 25 (unused)
    RGB(0, 102, 204),    // 26 hot light
    RGB(185, 209, 234),  // 27 gradient active caption
    RGB(215, 228, 242),  // 28 gradient inactive caption
    RGB(51, 153, 255),   // 29 menu highlight
    RGB(240, 240, 240),  // 30 menu bar
};

struct Substitute {
  const char* face;
  std::vector<const char*> standIns;
};

const std::vector<Substitute>& SubstituteTable() {
  static const std::vector<Substitute> table = {
      {"ＭＳ Ｐゴシック",
       {"IPAPGothic", "IPA Pゴシック", "VL PGothic", "TakaoPGothic", "Noto Sans CJK JP",
        "IPAGothic", "Droid Sans Fallback"}},
      {"ＭＳ ゴシック",
       {"IPAGothic", "IPAゴシック", "VL Gothic", "TakaoGothic", "Noto Sans Mono CJK JP",
        "IPAPGothic", "Droid Sans Fallback"}},
      {"MS PGothic", {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP", "IPAGothic"}},
      {"Tahoma", {"DejaVu Sans", "Verdana", "Liberation Sans", "Nimbus Sans"}},
      {"DejaVu Sans Condensed", {"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans Narrow"}},
      {"MS Sans Serif", {"DejaVu Sans", "Liberation Sans", "Nimbus Sans"}},
      {"Arial", {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"}},
  };
  return table;
}

std::once_flag substitutesOnce;
std::map<std::string, std::string>& ResolvedFaces() {
  static std::map<std::string, std::string> faces;
  return faces;
}

}  // namespace

TColor ColorToRGB(TColor c) {
  if (IsSystemColor(c)) {
    // The low byte indexes the table: clBtnFace 0x8000000F gives 15, RGB(240,240,240); an index
    // past the table's 31 entries gives black.
    const unsigned n = c & 0xFF;
    if (n < std::size(SystemColors)) return SystemColors[n];
    return clBlack;
  }
  // Plain colours lose their top byte: 0x02FF0000 becomes 0x00FF0000, blue.
  return c & 0x00FFFFFF;
}

QColor ToQColor(TColor c) {
  const TColor v = ColorToRGB(c);
  return QColor(GetRValue(v), GetGValue(v), GetBValue(v));
}

TColor FromQColor(const QColor& c) {
  return RGB(c.red(), c.green(), c.blue());
}

QPalette FixedSystemPalette() {
  const TColor face = ColorToRGB(clBtnFace), shadow = ColorToRGB(clBtnShadow);
  // Mid is the average of button face and shadow: (240+160)/2 gives RGB(200,200,200).
  const TColor mid =
      RGB((GetRValue(face) + GetRValue(shadow)) / 2, (GetGValue(face) + GetGValue(shadow)) / 2,
          (GetBValue(face) + GetBValue(shadow)) / 2);
  // Every entry is resolved through the same table as ToQColor; Link takes table entry 26, which
  // has no named constant.
  const std::pair<QPalette::ColorRole, TColor> roles[] = {
      {QPalette::WindowText, clWindowText}, {QPalette::Button, clBtnFace},
      {QPalette::Light, clBtnHighlight},    {QPalette::Midlight, cl3DLight},
      {QPalette::Dark, clBtnShadow},        {QPalette::Mid, mid},
      {QPalette::Text, clWindowText},       {QPalette::BrightText, clWhite},
      {QPalette::ButtonText, clBtnText},    {QPalette::Base, clWindow},
      {QPalette::Window, clBtnFace},        {QPalette::Shadow, cl3DDkShadow},
      {QPalette::Highlight, clHighlight},   {QPalette::HighlightedText, clHighlightText},
      {QPalette::Link, clSystemColor + 26},  // hot light
      {QPalette::LinkVisited, clPurple},    {QPalette::AlternateBase, clBtnFace},
      {QPalette::NoRole, clBlack},          {QPalette::ToolTipBase, clInfoBk},
      {QPalette::ToolTipText, clInfoText},  {QPalette::PlaceholderText, clGrayText},
  };
  QPalette p;
  for (auto [role, color] : roles) p.setColor(role, ToQColor(color));
  // Only the Disabled group of the text roles is overridden, with grey text RGB(109,109,109); the
  // other groups keep the colours set above.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, ToQColor(clGrayText));
  return p;
}

TRect TRect::Intersected(const TRect& o) const {
  // The overlap, clamped so it never has negative size: {0,0,10,10} with {20,5,30,15} gives left
  // 20 and right 10, clamped to {20,5,20,10}, which is empty.
  TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
          std::min(Bottom, o.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

QRect TRect::ToQRect() const {
  return QRect(Left, Top, Right - Left, Bottom - Top);
}

TRect TRect::FromQRect(const QRect& r) {
  // Built from width and height, since QRect::right() is left + width - 1 and would lose the
  // exclusive edge.
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void InstallFontSubstitutes() {
  std::call_once(substitutesOnce, [] {
    const QStringList installed = QFontDatabase::families();
    for (const Substitute& s : SubstituteTable()) {
      for (const char* standIn : s.standIns) {
        // The match ignores case; the table's spelling, not the installed one, is what gets
        // stored.
        if (installed.contains(QString::fromUtf8(standIn), Qt::CaseInsensitive)) {
          ResolvedFaces()[s.face] = standIn;
          break;
        }
      }
      QStringList list;
      for (const char* standIn : s.standIns) list << QString::fromUtf8(standIn);
      QFont::insertSubstitutions(QString::fromUtf8(s.face), list);
    }
  });
}

std::string SubstituteFace(const std::string& face) {
  InstallFontSubstitutes();
  const auto& faces = ResolvedFaces();
  auto it = faces.find(face);
  return it == faces.end() ? face : it->second;
}

// The defaults are Tahoma with an 11-pixel em (height -11) in window-text colour.
TFont::TFont()
    : FName("Tahoma"),
      FHeight(-11),
      FColor(clWindowText),
      FStyle(0),
      FCharset(DEFAULT_CHARSET),
      FOrientation(0) {}

// Copies the attributes only; OnChange starts empty, so a copy never calls its source's owner.
TFont::TFont(const TFont& other)
    : FName(other.FName),
      FHeight(other.FHeight),
      FColor(other.FColor),
      FStyle(other.FStyle),
      FCharset(other.FCharset),
      FOrientation(other.FOrientation) {}

// Assignment copies the attributes, never the owner's change handler.
TFont& TFont::operator=(const TFont& other) {
  Assign(other);
  return *this;
}

bool TFont::SameAs(const TFont& o) const {
  return FName == o.FName && FHeight == o.FHeight && FColor == o.FColor && FStyle == o.FStyle &&
         FCharset == o.FCharset && FOrientation == o.FOrientation;
}

void TFont::Assign(const TFont& s) {
  // Returns before copying when nothing differs, so an equal font raises no OnChange.
  if (this == &s || SameAs(s)) return;
  FName = s.FName;
  FHeight = s.FHeight;
  FColor = s.FColor;
  FStyle = s.FStyle;
  FCharset = s.FCharset;
  FOrientation = s.FOrientation;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

void TFont::SetName(const std::string& name) {
  // Each setter raises OnChange only on a real change, so setting an equal value is silent.
  if (name == FName) return;
  FName = name;
  Changed();
}
void TFont::SetHeight(int height) {
  if (height == FHeight) return;
  FHeight = height;
  Changed();
}
void TFont::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Changed();
}
void TFont::SetStyle(TFontStyles style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}
void TFont::SetCharset(int charset) {
  if (charset == FCharset) return;
  FCharset = charset;
  Changed();
}
void TFont::SetOrientation(int tenths) {
  if (tenths == FOrientation) return;
  FOrientation = tenths;
  Changed();
}

QFont TFont::ToQFont() const {
  QFont f(QString::fromStdString(SubstituteFace(FName)));
  // No antialiasing, full hinting and no kerning keep the painted pixels exact.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setBold((FStyle & fsBold) != 0);
  f.setItalic((FStyle & fsItalic) != 0);
  f.setUnderline((FStyle & fsUnderline) != 0);
  f.setStrikeOut((FStyle & fsStrikeOut) != 0);
  f.setKerning(false);
  // A negative height is the em in pixels: -11 gives pixel size 11.
  if (FHeight < 0) {
    f.setPixelSize(-FHeight);
  } else if (FHeight > 0) {
    // A cell height: the em is the cell less the internal leading.
    f.setPixelSize(FHeight);
    const QFontMetrics fm(f);
    const int cell = fm.ascent() + fm.descent();
    // Shrinks the em by height/cell: height 16 with a measured cell of 19 gives 16*16/19 = 13
    // pixels, never less than 1.
    if (cell > FHeight) f.setPixelSize(std::max(1, FHeight * FHeight / cell));
  } else {
    // A zero height falls back to the default 11 pixels.
    f.setPixelSize(11);
  }
  return f;
}

}  // namespace tarnick
