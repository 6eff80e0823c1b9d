#pragma once

#include <span>
#include <string_view>

#include "app/FormLoader.h"

namespace tarnick {

// Every text the main window shows, in one place; the layout and the
// handlers use these names.
namespace MainForm1Text {
// The window's title for the platform, never drawn.
inline constexpr std::string_view Title = "Tarnick";
inline constexpr std::string_view TitleLabel = "◆ Tarnick ver.4.2";
inline constexpr std::string_view InfoCaption = "info.";
inline constexpr std::string_view InfoHint = " インフォメーション";
inline constexpr std::string_view GuideCaption = "?";
inline constexpr std::string_view GuideHint = " ユーザーズガイド";
inline constexpr std::string_view MinimiseCaption = "_";
inline constexpr std::string_view MinimiseHint = " 最小化";
inline constexpr std::string_view CloseCaption = "×";
inline constexpr std::string_view CloseHint = " 閉じる";
inline constexpr std::string_view SourceListHint = " 変換対象ファイル";
inline constexpr std::string_view PresetListHint = " おまかせ設定";
inline constexpr std::string_view CodecListHint = " 動画のｺｰﾃﾞｯｸ";
inline constexpr std::string_view DropCaption = "[ ここにファイルをドロップ(複数可) ]";
inline constexpr std::string_view DropHint = " ここにファイルをドロップ(複数可)";
// The file chooser of Ctrl+O, the keyboard's way to the drop.
inline constexpr std::string_view OpenSourcesTitle = "変換するファイルを開く";
inline constexpr std::string_view OpenSourcesFilter = "すべてのファイル (*)";
inline constexpr std::string_view PresetLabel = "おまかせ-";
inline constexpr std::string_view ClearCaption = "Del";
inline constexpr std::string_view ClearHint = " 一覧をｸﾘｱ";
inline constexpr std::string_view FrameRateHint = " 動画のﾌﾚｰﾑﾚｰﾄ";
inline constexpr std::string_view VideoKbpsHint = " 動画のﾋﾞｯﾄﾚｰﾄ";
inline constexpr std::string_view SampleRateHint = " 音声のｻﾝﾌﾟﾙﾚｰﾄ";
inline constexpr std::string_view AudioKbpsHint = " 音声のﾋﾞｯﾄﾚｰﾄ";
inline constexpr std::string_view FrameSizeHint = " 動画のｻｲｽﾞ";
inline constexpr std::string_view FrameRateLabel = "動画ﾌﾚｰﾑﾚｰﾄ";
inline constexpr std::string_view VideoKbpsLabel = "動画ﾋﾞｯﾄﾚｰﾄ";
inline constexpr std::string_view SampleRateLabel = "音声ｻﾝﾌﾟﾙﾚｰﾄ";
inline constexpr std::string_view AudioKbpsLabel = "音声ﾋﾞｯﾄﾚｰﾄ";
inline constexpr std::string_view FpsUnit = "(fps)";
inline constexpr std::string_view KbpsUnit = "(kbps)";
inline constexpr std::string_view HzUnit = "(Hz)";
inline constexpr std::string_view FrameSizeLabel = "ｻｲｽﾞ-";
// One per position of the sample-rate bar, top to bottom.
inline constexpr std::string_view SampleRate0 = "48000Hz";
inline constexpr std::string_view SampleRate1 = "44100Hz";
inline constexpr std::string_view SampleRate2 = "41000Hz";
inline constexpr std::string_view SampleRate3 = "24000Hz";
// One per position of the size bar, left to right.
inline constexpr std::string_view FrameSize0 = "160x120";
inline constexpr std::string_view FrameSize1 = "320x240";
inline constexpr std::string_view FrameSize2 = "640x480";
inline constexpr std::string_view FrameSize3 = "368x208";
inline constexpr std::string_view FrameSize4 = "480x272";
inline constexpr std::string_view FrameSize5 = "720x480";
inline constexpr std::string_view OutputLabel = "保存先-";
// Replaced by the folder itself at its first change.
inline constexpr std::string_view OutputFolderHint = " 保存先のﾌｫﾙﾀﾞ";
inline constexpr std::string_view TwoPassCaption = "2パスエンコード(変換時間2倍)";
inline constexpr std::string_view TwoPassHint = " 2ﾊﾟｽｴﾝｺｰﾄﾞの有無";
// Eleven blanks: room for the second's field.
inline constexpr std::string_view ThumbnailCaption = "           秒目のサムネイル画像を生成";
// The box's and the second's.
inline constexpr std::string_view ThumbnailHint = " ｻﾑﾈｲﾙ画像生成の有無";
inline constexpr std::string_view BatchCaption = "変換";
inline constexpr std::string_view StartCaption = "[ 変換開始 ]";
inline constexpr std::string_view StartHint = " 変換後⇒ﾌｧｲﾙ保存";
inline constexpr std::string_view TransferCaption = "[ 変換後 PSP(MS)転送 ]";
inline constexpr std::string_view TransferHint = " 変換後⇒PSP(MemoryStick)転送";
}  // namespace MainForm1Text

// The controls of the main window, in the order they are made (which is
// also their order on screen: later ones in front).
std::span<const TControlRow> MainForm1Layout();

// A shape painted on the window's own surface, not a child window: presses
// on it reach the window, which moves by them. The outline lies inside the
// bounds whatever the pen width.
struct TSurfaceShape {
  std::string_view Name;
  TRowRect Rect;
  TColor Fill, Pen;
  int PenWidth = 1;
};

// The window's surface, painted in this order (later ones over earlier).
std::span<const TSurfaceShape> MainForm1Surface();

// The title label on the strip, painted over the shapes.
inline constexpr TRowRect MainForm1TitleRect = {8, 6, 164, 14};
TFont MainForm1TitleFont();

}  // namespace tarnick
