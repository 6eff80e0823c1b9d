/*
 * The main window's controls are described here as data rather than built in code: each row of a
 * table names a control, its kind, its parent panel, its rectangle, caption, hint, range, flags,
 * the look function that styles it and the window field it lands in. The look functions take a
 * plain QWidget so every row can hold one, cast it to the control's class and set its fonts,
 * colours and cursor, with shared helpers holding what several looks have in common. Besides the
 * rows, the file hands out the shapes painted on the window's surface under the panels and the
 * title font. In the table, each panel's row comes before the rows that name it as their parent.
 */
#include "app/Mainwindow1Layout.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "app/Mainwindow1.h"
#include "controls/Digitbar.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Kitspinedit.h"
#include "controls/Mccbox.h"
#include "controls/Pcvfadebutton.h"
#include "controls/Shadolbl.h"
#include "engine/ConversionSettings.h"
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Graphics.h"
#include "toolkit/StaticLabel.h"
#include "toolkit/TrackBar.h"
#include "toolkit/WinPanel.h"

namespace tarnick {

namespace {

// Colours are given as plain numbers; VideoColumn and AudioColumn are used both by the preset
// list's columns and by the digit bars' focus colour, so changing one of them changes both places.
constexpr TColor TitleButtonColor = 10329501;
constexpr TColor ColumnGrey = 15790320;
constexpr TColor VideoColumn = 16762111;
constexpr TColor AudioColumn = 16777156;

// ---------------------------------------------------------------- looks

void TitleStrip(QWidget& w) {
  // Without a bevel, the title strip shows only its silver fill, against which the title buttons
  // stand.
  auto& p = As<TWinPanel>(w);
  p.BevelOuter = TWinPanel::bvNone;
  p.SetColor(clSilver);
}

// A raised outer bevel with a lowered inner one gives the three main panels their framed look;
// their grey shadows are painted separately from the Surface shapes.
void RaisedPanel(QWidget& w) {
  auto& p = As<TWinPanel>(w);
  p.BevelOuter = TWinPanel::bvRaised;
  p.BevelInner = TWinPanel::bvLowered;
  p.SetColor(LayoutPanelColor);
}

// The drop panel lies over the source list and uses the bold gothic at 16 and a cross cursor to
// mark itself as a drop target.
void DropPanel(QWidget& w) {
  auto& p = As<TWinPanel>(w);
  p.BevelOuter = TWinPanel::bvLowered;
  p.SetColor(LayoutPanelColor);
  p.Font().Assign(LayoutFont(LayoutGothic, 16, LayoutTextColor, true));
  p.setCursor(Qt::CrossCursor);
}

// What every fade button of the window has.
void FadeButton(TPCVFadeButton& b) {
  b.setCursor(Qt::PointingHandCursor);
  b.SetStep(2);
  b.SetSpeed(12);
  b.SetShowBorder(true);
  b.SetBorderColor(clGray);
  b.SetBorderDestColor(clBlack);
  b.SetDestColor(clSilver);
  b.SetCaptionOverColor(clYellow);
}

// Title buttons fade both when the pointer enters and when it leaves. The clear and start buttons
// turn both fades off and differ only in font size and border height.
void TitleButton(QWidget& w) {
  auto& b = As<TPCVFadeButton>(w);
  b.SetColor(TitleButtonColor);
  b.Font().Assign(LayoutFont("Tahoma", 12, clWhite, true));
  b.SetFadeOnOver(true);
  b.SetFadeOnLeave(true);
  b.SetBorderHeight(1);
  FadeButton(b);
}

void ClearButton(QWidget& w) {
  auto& b = As<TPCVFadeButton>(w);
  b.Font().Assign(LayoutFont(LayoutGothic, 11, clWhite));
  b.SetColor(clSilver);
  b.SetFadeOnOver(false);
  b.SetFadeOnLeave(false);
  b.SetBorderHeight(1);
  FadeButton(b);
}

void StartButton(QWidget& w) {
  auto& b = As<TPCVFadeButton>(w);
  b.Font().Assign(LayoutFont(LayoutGothic, 12, clWhite, true));
  b.SetColor(clSilver);
  b.SetFadeOnOver(false);
  b.SetFadeOnLeave(false);
  b.SetBorderHeight(2);
  FadeButton(b);
}

// Single selection and uniform item sizes let the view treat every row as the same height, which
// the style sheet's fixed 11-pixel item height also assumes.
void SourceList(QWidget& w) {
  auto& l = As<QListWidget>(w);
  l.setFont(LayoutFont(LayoutGothic, 11, clBlack).ToQFont());
  l.setSelectionMode(QAbstractItemView::SingleSelection);
  l.setUniformItemSizes(true);
  l.setStyleSheet(
      "QListWidget { background: white; color: black; }"
      "QListWidget::item { height: 11px; padding: 0px; }");
  // Under a style sheet the list, its viewport and scroll bars no longer take
  // the window's palette: they are given it, or a dark desktop darkens the
  // scroll bars.
  QWidget* const pieces[] = {&l, l.viewport(), l.verticalScrollBar(), l.horizontalScrollBar()};
  // The palette is set on all four widgets, because setting it on the list alone leaves the
  // viewport and scroll bars on whatever palette the desktop gives them.
  for (QWidget* piece : pieces) piece->setPalette(FixedSystemPalette());
}

// Adds one column per entry of widths and colours it from the same index of colors, so colors must
// have at least as many entries as widths. Clearing the columns first means a second call replaces
// the columns rather than adding to them.
void ComboList(TMultiColComboBox& c, std::span<const int> widths, std::span<const TColor> colors) {
  c.SetCanEdit(false);
  c.SetIndent(1);
  c.SetColor(clWhite);
  c.SetDropDownCount(30);
  c.SetItemHeight(13);
  c.Font().Assign(LayoutFont(LayoutGothic, 11, LayoutTextColor));
  c.Columns().Clear();
  // Each column gets the same gothic-11 font as the box itself.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto& col = c.Columns().Add();
    col.SetWidth(widths[i]);
    col.SetColor(colors[i]);
    col.Font().Assign(LayoutFont(LayoutGothic, 11, LayoutTextColor));
  }
}

// The nine columns match the preset header row: name, codec, four video
// and three audio values.
void PresetList(QWidget& w) {
  // The hand cursor marks the preset list as clickable even though it cannot be edited.
  auto& c = As<TMultiColComboBox>(w);
  c.setCursor(Qt::PointingHandCursor);
  // The widths add up to 690 pixels, which is far wider than the box's 286-pixel rectangle in its
  // row.
  const int widths[] = {200, 60, 60, 70, 60, 60, 60, 60, 60};
  // Grey for the codec column, then one colour for the four video columns and another for the
  // three audio columns, as in the header row.
  const TColor colors[] = {clWhite,     ColumnGrey,  VideoColumn, VideoColumn, VideoColumn,
                           VideoColumn, AudioColumn, AudioColumn, AudioColumn};
  ComboList(c, widths, colors);
}

// Two columns, a wide white one and a grey one, on the same ComboList settings as the preset list.
void CodecList(QWidget& w) {
  const int widths[] = {112, 160};
  const TColor colors[] = {clWhite, ColumnGrey};
  ComboList(As<TMultiColComboBox>(w), widths, colors);
}

// With wrapping off, each line of text stays one line in the hidden buffer.
void ProfileBuffer(QWidget& w) {
  As<QPlainTextEdit>(w).setLineWrapMode(QPlainTextEdit::NoWrap);
}

// Auto-size is off so the label keeps its row's rectangle, and the centred text can then fill the
// box.
void ShadowText(QWidget& w) {
  auto& l = As<TShadowLabel>(w);
  l.SetAutoSize(false);
  l.SetLayout(tlCenter);
  l.SetTransparent(true);
  l.Font().Assign(LayoutFont(LayoutGothic, 11, LayoutTextColor, true));
  l.SetEllipsis(elNone);
  l.SetGradation(true);
  l.SetGradateVert(true);
  l.SetGradationColor(clBlack);
  l.SetColor(clBlack);
  l.SetTextGradation(tgNone);
  // This text gradation colour is set while the gradation style is tgNone.
  l.SetTextGradationColor(16744448);
  l.SetTextMidColor(clBlack);
  l.Highlight().SetShadowVisible(false);
  l.Highlight().SetShadowColor(clWhite);
  l.Highlight().SetShadowLeft(-1);
  l.Highlight().SetShadowTop(-1);
}

// The units under the bars: the regular weight, as bold "(kbps)" outgrows
// its box in the gothic that stands in for the layout's.
void UnitText(QWidget& w) {
  // ShadowText runs first and assigns a bold font; the style reset has to come after it or the
  // bold would remain.
  ShadowText(w);
  As<TShadowLabel>(w).Font().SetStyle(TFontStyles(0));
}

void PlainText(QWidget& w) {
  As<TStaticLabel>(w).Font().Assign(LayoutFont(LayoutGothic, 11, LayoutTextColor));
}

// The modes let the bar step on a timer, take arrow keys with wrap-around, move on with Enter and
// follow clicks and drags. Auto-size is off so each bar keeps its 40-by-140 row rectangle.
void DigitBar(TDigitBar& d, TColor focus) {
  d.setCursor(Qt::PointingHandCursor);
  d.SetColor(clWhite);
  d.Font().Assign(LayoutFont(LayoutGothic, 12, LayoutTextColor));
  d.SetAutoSize(false);
  d.SetBtnHeight(16);
  d.SetModes(
      ModeSet({dbmAllowTimer, dbmArrowKeys, dbmArrowWrap, dbmEnterNext, dbmPosClick, dbmPosMove}));
  // The focus colour matches the preset list column of the same value, video or audio.
  d.FocusColor = focus;
}

void VideoDigitBar(QWidget& w) {
  DigitBar(As<TDigitBar>(w), VideoColumn);
}

void AudioDigitBar(QWidget& w) {
  DigitBar(As<TDigitBar>(w), AudioColumn);
}

// Page size and frequency of 1 make each click or key press move one position and put a tick at
// every position, and each position picks one row of a settings table.
void TrackBar(TTrackBar& t, TTrackBarOrientation orientation, int thumbLength) {
  t.SetOrientation(orientation);
  t.SetPageSize(1);
  t.SetFrequency(1);
  t.SetTickStyle(tsAuto);
  t.SetTickMarks(tmTopLeft);
  t.SetThumbLength(thumbLength);
  t.setCursor(Qt::PointingHandCursor);
}

// Vertical, with a 30-pixel thumb, to fit TrackBar1's 40-by-140 rectangle.
void SampleRateBar(QWidget& w) {
  TrackBar(As<TTrackBar>(w), trVertical, 30);
}

// The layout leaves this one's thumb length at the platform's default.
void FrameSizeBar(QWidget& w) {
  TrackBar(As<TTrackBar>(w), trHorizontal, 20);
}

// StartWithLast and the fast caret blink are applied to the output folder box only.
void FolderEdit(QWidget& w) {
  auto& e = As<TKitBrowseEdit>(w);
  e.setCursor(Qt::PointingHandCursor);
  e.Font().Assign(LayoutFont(LayoutGothic, 11, LayoutTextColor));
  e.StartWithLast = true;
  e.SetCaretBlinkRate(200);
}

// The two option boxes share this look; SpinEdit1 has no look and keeps its defaults.
void OptionBox(QWidget& w) {
  auto& c = As<TCheckBox>(w);
  c.setCursor(Qt::PointingHandCursor);
  c.Font().Assign(LayoutFont(LayoutGothic, 12, LayoutTextColor));
}

// ---------------------------------------------------------------- rows

using F = TMainForm1;
namespace T = MainForm1Text;
// Short names keep the rows below readable.
constexpr TKind Panel = TKind::Panel, Fade = TKind::FadeButton, Shadow = TKind::ShadowLabel,
                Plain = TKind::StaticLabel;

// Rectangles are relative to the parent. The four title buttons fill Panel0's 104-pixel width
// exactly: 0–40, a 4-pixel gap, then 44–64, 64–84 and 84–104. Panel11 has the same rectangle as
// ListBox1, and rfInFront puts it on top. TrackBar1's Max is the sample-rate table's last index,
// for example 3 for a four-row table, so that positions and table rows match. Rows hidden here
// (Memo0, C2_04, Button0, DriveComboBox1) are not shown to the user. The two start buttons begin
// disabled. Rows without a Member, such as the labels and bevels, are not stored in any window
// field.
const TControlRow Rows[] = {
    // The panels on the window, then the title strip's buttons.
    {.Name = "Panel0",
     .Kind = Panel,
     .Rect = {290, 2, 104, 20},
     .Look = TitleStrip,
     .Member = Into<&F::Panel0>},
    {.Name = "Panel1",
     .Kind = Panel,
     .Rect = {6, 30, 386, 160},
     .Look = RaisedPanel,
     .Member = Into<&F::Panel1>},
    {.Name = "Panel3",
     .Kind = Panel,
     .Rect = {6, 442, 386, 118},
     .Look = RaisedPanel,
     .Member = Into<&F::Panel3>},
    {.Name = "Panel5",
     .Kind = Panel,
     .Rect = {16, 196, 366, 240},
     .Look = RaisedPanel,
     .Member = Into<&F::Panel5>},
    {.Name = "Button4",
     .Kind = Fade,
     .Parent = "Panel0",
     .Rect = {0, 0, 40, 20},
     .Caption = T::InfoCaption,
     .Hint = T::InfoHint,
     .Look = TitleButton,
     .Member = Into<&F::Button4>},
    {.Name = "Button3",
     .Kind = Fade,
     .Parent = "Panel0",
     .Rect = {44, 0, 20, 20},
     .Caption = T::GuideCaption,
     .Hint = T::GuideHint,
     .Look = TitleButton,
     .Member = Into<&F::Button3>},
    {.Name = "Button2",
     .Kind = Fade,
     .Parent = "Panel0",
     .Rect = {64, 0, 20, 20},
     .Caption = T::MinimiseCaption,
     .Hint = T::MinimiseHint,
     .Look = TitleButton,
     .Member = Into<&F::Button2>},
    {.Name = "Button1",
     .Kind = Fade,
     .Parent = "Panel0",
     .Rect = {84, 0, 20, 20},
     .Caption = T::CloseCaption,
     .Hint = T::CloseHint,
     .Look = TitleButton,
     .Member = Into<&F::Button1>},

    // The sources panel.
    {.Name = "ListBox1",
     .Kind = TKind::ListBox,
     .Parent = "Panel1",
     .Rect = {6, 8, 374, 120},
     .Hint = T::SourceListHint,
     .Look = SourceList,
     .Member = Into<&F::ListBox1>},
    {.Name = "C2_00",
     .Kind = TKind::MultiColCombo,
     .Parent = "Panel1",
     .Rect = {64, 134, 286, 19},
     .Hint = T::PresetListHint,
     .Look = PresetList,
     .Member = Into<&F::C2_00>},
    {.Name = "Memo0",
     .Kind = TKind::Memo,
     .Parent = "Panel1",
     .Rect = {348, 103, 29, 25},
     .Look = ProfileBuffer,
     .Flags = rfHidden,
     .Member = Into<&F::Memo0>},
    {.Name = "C2_04",
     .Kind = TKind::MultiColCombo,
     .Parent = "Panel1",
     .Rect = {204, 126, 132, 19},
     .Hint = T::CodecListHint,
     .Look = CodecList,
     .Flags = rfHidden,
     .Member = Into<&F::C2_04>},
    {.Name = "Panel11",
     .Kind = Panel,
     .Parent = "Panel1",
     .Rect = {6, 8, 374, 120},
     .Caption = T::DropCaption,
     .Hint = T::DropHint,
     .Look = DropPanel,
     .Flags = rfInFront,
     .Member = Into<&F::Panel11>},
    {.Name = "L1_00",
     .Kind = Shadow,
     .Parent = "Panel1",
     .Rect = {8, 138, 53, 11},
     .Caption = T::PresetLabel,
     .Look = ShadowText,
     .Flags = rfRightAligned},
    {.Name = "Button5",
     .Kind = Fade,
     .Parent = "Panel1",
     .Rect = {360, 128, 20, 18},
     .Caption = T::ClearCaption,
     .Hint = T::ClearHint,
     .Look = ClearButton,
     .Member = Into<&F::Button5>},

    // The encoding panel.
    {.Name = "DigitBar1",
     .Kind = TKind::DigitBar,
     .Parent = "Panel5",
     .Rect = {24, 8, 40, 140},
     .Hint = T::FrameRateHint,
     .Look = VideoDigitBar,
     .Min = MinFrameRate,
     .Max = MaxFrameRate,
     .Position = DefaultFrameRate,
     .Member = Into<&F::DigitBar1>},
    {.Name = "DigitBar2",
     .Kind = TKind::DigitBar,
     .Parent = "Panel5",
     .Rect = {104, 8, 40, 140},
     .Hint = T::VideoKbpsHint,
     .Look = VideoDigitBar,
     .Min = MinVideoKbps,
     .Max = MaxVideoKbps,
     .Position = DefaultVideoKbps,
     .Member = Into<&F::DigitBar2>},
    {.Name = "TrackBar1",
     .Kind = TKind::TrackBar,
     .Parent = "Panel5",
     .Rect = {224, 8, 40, 140},
     .Hint = T::SampleRateHint,
     .Look = SampleRateBar,
     .Max = static_cast<int>(SampleRates.size()) - 1,
     .Position = DefaultSampleRateRow,
     .Member = Into<&F::TrackBar1>},
    {.Name = "DigitBar3",
     .Kind = TKind::DigitBar,
     .Parent = "Panel5",
     .Rect = {300, 8, 40, 140},
     .Hint = T::AudioKbpsHint,
     .Look = AudioDigitBar,
     .Min = MinAudioKbps,
     .Max = MaxAudioKbps,
     .Position = DefaultAudioKbps,
     .Member = Into<&F::DigitBar3>},
    {.Name = "TrackBar2",
     .Kind = TKind::TrackBar,
     .Parent = "Panel5",
     .Rect = {64, 200, 284, 30},
     .Hint = T::FrameSizeHint,
     .Look = FrameSizeBar,
     .Max = static_cast<int>(FrameSizes.size()) - 1,
     .Position = DefaultFrameSizeRow,
     .Member = Into<&F::TrackBar2>},
    {.Name = "L2_03_01",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {8, 152, 75, 11},
     .Caption = T::FrameRateLabel,
     .Look = ShadowText},
    {.Name = "ShadowLabel4",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {92, 152, 69, 11},
     .Caption = T::VideoKbpsLabel,
     .Look = ShadowText},
    {.Name = "ShadowLabel5",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {184, 152, 79, 11},
     .Caption = T::SampleRateLabel,
     .Look = ShadowText},
    {.Name = "ShadowLabel6",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {288, 152, 69, 11},
     .Caption = T::AudioKbpsLabel,
     .Look = ShadowText},
    {.Name = "ShadowLabel2",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {32, 164, 24, 11},
     .Caption = T::FpsUnit,
     .Look = UnitText},
    {.Name = "ShadowLabel7",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {108, 164, 32, 11},
     .Caption = T::KbpsUnit,
     .Look = UnitText},
    {.Name = "ShadowLabel8",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {212, 164, 22, 11},
     .Caption = T::HzUnit,
     .Look = UnitText},
    {.Name = "ShadowLabel9",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {304, 164, 32, 11},
     .Caption = T::KbpsUnit,
     .Look = UnitText},
    {.Name = "ShadowLabel3",
     .Kind = Shadow,
     .Parent = "Panel5",
     .Rect = {32, 216, 34, 11},
     .Caption = T::FrameSizeLabel,
     .Look = ShadowText,
     .Flags = rfRightAligned},
    // One label per position of TrackBar1 (top to bottom), then of
    // TrackBar2 (left to right): the tables of the encoding settings.
    {.Name = "Label2",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {182, 18, 42, 11},
     .Caption = T::SampleRate0,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label10",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {182, 54, 42, 11},
     .Caption = T::SampleRate1,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label9",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {182, 91, 42, 11},
     .Caption = T::SampleRate2,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label6",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {182, 126, 42, 11},
     .Caption = T::SampleRate3,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label7",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {55, 192, 41, 11},
     .Caption = T::FrameSize0,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label8",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {107, 192, 41, 11},
     .Caption = T::FrameSize1,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label4",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {159, 192, 41, 11},
     .Caption = T::FrameSize2,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label16",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {212, 192, 41, 11},
     .Caption = T::FrameSize3,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label3",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {264, 192, 41, 11},
     .Caption = T::FrameSize4,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Label5",
     .Kind = Plain,
     .Parent = "Panel5",
     .Rect = {316, 192, 41, 11},
     .Caption = T::FrameSize5,
     .Look = PlainText,
     .Flags = rfRightAligned | rfAutoSize},
    {.Name = "Bevel1",
     .Kind = TKind::BevelLine,
     .Parent = "Panel5",
     .Rect = {168, 16, 4, 153},
     .Flags = rfVertical},
    {.Name = "Bevel2", .Kind = TKind::BevelLine, .Parent = "Panel5", .Rect = {8, 181, 345, 4}},

    // The output panel.
    {.Name = "L1_01",
     .Kind = Shadow,
     .Parent = "Panel3",
     .Rect = {8, 12, 43, 11},
     .Caption = T::OutputLabel,
     .Look = ShadowText,
     .Flags = rfRightAligned},
    {.Name = "C1_03",
     .Kind = TKind::BrowseEdit,
     .Parent = "Panel3",
     .Rect = {54, 8, 326, 19},
     .Hint = T::OutputFolderHint,
     .Look = FolderEdit,
     .Member = Into<&F::C1_03>},
    {.Name = "CheckBox1",
     .Kind = TKind::CheckBox,
     .Parent = "Panel3",
     .Rect = {54, 32, 180, 12},
     .Caption = T::TwoPassCaption,
     .Hint = T::TwoPassHint,
     .Look = OptionBox,
     .Member = Into<&F::CheckBox1>},
    // The caption's blanks lie under SpinEdit1.
    {.Name = "CheckBox2",
     .Kind = TKind::CheckBox,
     .Parent = "Panel3",
     .Rect = {54, 52, 220, 12},
     .Caption = T::ThumbnailCaption,
     .Hint = T::ThumbnailHint,
     .Look = OptionBox,
     .Flags = rfChecked,
     .Member = Into<&F::CheckBox2>},
    {.Name = "SpinEdit1",
     .Kind = TKind::SpinEdit,
     .Parent = "Panel3",
     .Rect = {71, 48, 40, 20},
     .Hint = T::ThumbnailHint,
     .Min = MinThumbnailSecond,
     .Max = MaxThumbnailSecond,
     .Position = DefaultThumbnailSecond,
     .Member = Into<&F::SpinEdit1>},
    {.Name = "Button0",
     .Kind = TKind::Button,
     .Parent = "Panel3",
     .Rect = {292, 32, 75, 17},
     .Caption = T::BatchCaption,
     .Flags = rfHidden,
     .Member = Into<&F::Button0>},
    {.Name = "DriveComboBox1",
     .Kind = TKind::DriveList,
     .Parent = "Panel3",
     .Rect = {296, 8, 60, 18},
     .Flags = rfHidden,
     .Member = Into<&F::DriveComboBox1>},
    {.Name = "Button10",
     .Kind = Fade,
     .Parent = "Panel3",
     .Rect = {20, 72, 172, 40},
     .Caption = T::StartCaption,
     .Hint = T::StartHint,
     .Look = StartButton,
     .Flags = rfDisabled,
     .Member = Into<&F::Button10>},
    {.Name = "Button11",
     .Kind = Fade,
     .Parent = "Panel3",
     .Rect = {198, 72, 172, 40},
     .Caption = T::TransferCaption,
     .Hint = T::TransferHint,
     .Look = StartButton,
     .Flags = rfDisabled,
     .Member = Into<&F::Button11>},
};

// Each panel's shadow has the panel's size, offset two pixels right and down. For example, Panel1
// at 6,30 gets its shadow at 8,32, and Panel5 at 16,196 gets its shadow at 18,198. The title strip
// shape, 25 pixels high, overlaps the body shape, which starts at 23.
const TSurfaceShape Surface[] = {
    {"Shape9", {0, 0, 400, 25}, clSilver, clBlack, 1},       // the title strip
    {"Shape0", {0, 23, 400, 547}, clWhite, clGray, 2},       // the body
    {"Shape1", {8, 32, 386, 160}, clSilver, clSilver, 1},    // Panel1's shadow
    {"Shape3", {8, 444, 386, 118}, clSilver, clSilver, 1},   // Panel3's shadow
    {"Shape2", {18, 198, 366, 240}, clSilver, clSilver, 1},  // Panel5's shadow
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run and can be walked as
// often as needed.
std::span<const TControlRow> MainForm1Layout() {
  return Rows;
}

// The shapes are listed in painting order: strip, body, then the shadows, so each shadow is drawn
// over the white body.
std::span<const TSurfaceShape> MainForm1Surface() {
  return Surface;
}

// This is the same Tahoma 12 white bold that TitleButton assigns to the title buttons, so changing
// one without the other would make the title text and buttons differ.
TFont MainForm1TitleFont() {
  return LayoutFont("Tahoma", 12, clWhite, true);
}

}  // namespace tarnick
