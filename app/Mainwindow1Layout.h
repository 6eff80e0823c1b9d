#pragma once

#include <span>
#include <string_view>

#include "app/FormLoader.h"

namespace tarnick {

// Every text the main window shows, in one place; the layout and the
// handlers use these names. Each is the catalogue's (English source, the
// described Japanese as its translation); one without a context is no word
// and reads the same in every language.
namespace MainForm1Text {
// The window's title for the platform, never drawn.
inline constexpr TText Title = {nullptr, "Tarnick"};
inline constexpr TText TitleLabel = {nullptr, "◆ Tarnick ver.4.2"};
inline constexpr TText InfoCaption = {nullptr, "info."};
inline constexpr TText InfoHint = TARNICK_TEXT("MainWindow", " Information");
inline constexpr TText GuideCaption = {nullptr, "?"};
// The guide "?" opens, beside the Japanese Readme.txt.
inline constexpr TText GuideFile = TARNICK_TEXT("MainWindow", "Readme.en.txt");
// The information box where no page is set ("%1" version, "%2" settings
// file, "%3" logs folder, "%4" output folder, "%5" guide).
inline constexpr TText AboutTitle = TARNICK_TEXT("MainWindow", "About Tarnick");
inline constexpr TText AboutBody =
    TARNICK_TEXT("MainWindow",
                 "Tarnick %1\nConverts videos into MP4 files that the PSP plays, with ffmpeg.\n"
                 "MIT License.\n\nSettings: %2\nEncoder logs: %3\nOutputs: %4\nGuide: %5\n"
                 "Manuals: man tarnick, man tarnick-cli");
inline constexpr TText GuideHint = TARNICK_TEXT("MainWindow", " User's guide");
inline constexpr TText MinimiseCaption = {nullptr, "_"};
inline constexpr TText MinimiseHint = TARNICK_TEXT("MainWindow", " Minimize");
inline constexpr TText CloseCaption = {nullptr, "×"};
inline constexpr TText CloseHint = TARNICK_TEXT("MainWindow", " Close");
inline constexpr TText SourceListHint = TARNICK_TEXT("MainWindow", " Files to convert");
inline constexpr TText PresetListHint = TARNICK_TEXT("MainWindow", " Presets");
inline constexpr TText CodecListHint = TARNICK_TEXT("MainWindow", " Video codec");
inline constexpr TText DropCaption = TARNICK_TEXT("MainWindow", "[ Drop files here (any number) ]");
inline constexpr TText DropHint = TARNICK_TEXT("MainWindow", " Drop files here (any number)");
// The file chooser of Ctrl+O, the keyboard's way to the drop.
inline constexpr TText OpenSourcesTitle = TARNICK_TEXT("MainWindow", "Open files to convert");
inline constexpr TText OpenSourcesFilter = TARNICK_TEXT("MainWindow", "All files (*)");
inline constexpr TText PresetLabel = TARNICK_TEXT("MainWindow", "Preset-");
inline constexpr TText ClearCaption = {nullptr, "Del"};
inline constexpr TText ClearHint = TARNICK_TEXT("MainWindow", " Clear the list");
inline constexpr TText FrameRateHint = TARNICK_TEXT("MainWindow", " Video frame rate");
inline constexpr TText VideoKbpsHint = TARNICK_TEXT("MainWindow", " Video bit rate");
inline constexpr TText SampleRateHint = TARNICK_TEXT("MainWindow", " Audio sample rate");
inline constexpr TText AudioKbpsHint = TARNICK_TEXT("MainWindow", " Audio bit rate");
inline constexpr TText FrameSizeHint = TARNICK_TEXT("MainWindow", " Video size");
inline constexpr TText FrameRateLabel = TARNICK_TEXT("MainWindow", "Frame rate");
inline constexpr TText VideoKbpsLabel = TARNICK_TEXT("MainWindow", "Video rate");
inline constexpr TText SampleRateLabel = TARNICK_TEXT("MainWindow", "Sample rate");
inline constexpr TText AudioKbpsLabel = TARNICK_TEXT("MainWindow", "Audio rate");
inline constexpr TText FpsUnit = {nullptr, "(fps)"};
inline constexpr TText KbpsUnit = {nullptr, "(kbps)"};
inline constexpr TText HzUnit = {nullptr, "(Hz)"};
inline constexpr TText FrameSizeLabel = TARNICK_TEXT("MainWindow", "Size-");
// One per position of the sample-rate bar, top to bottom.
inline constexpr TText SampleRate0 = {nullptr, "48000Hz"};
inline constexpr TText SampleRate1 = {nullptr, "44100Hz"};
inline constexpr TText SampleRate2 = {nullptr, "41000Hz"};
inline constexpr TText SampleRate3 = {nullptr, "24000Hz"};
// One per position of the size bar, left to right.
inline constexpr TText FrameSize0 = {nullptr, "160x120"};
inline constexpr TText FrameSize1 = {nullptr, "320x240"};
inline constexpr TText FrameSize2 = {nullptr, "640x480"};
inline constexpr TText FrameSize3 = {nullptr, "368x208"};
inline constexpr TText FrameSize4 = {nullptr, "480x272"};
inline constexpr TText FrameSize5 = {nullptr, "720x480"};
inline constexpr TText OutputLabel = TARNICK_TEXT("MainWindow", "Output-");
// Replaced by the folder itself at its first change.
inline constexpr TText OutputFolderHint = TARNICK_TEXT("MainWindow", " Output folder");
inline constexpr TText TwoPassCaption = TARNICK_TEXT("MainWindow", "2-pass encoding (2x time)");
inline constexpr TText TwoPassHint = TARNICK_TEXT("MainWindow", " 2-pass encoding on/off");
// Eleven blanks: room for the second's field.
inline constexpr TText ThumbnailCaption =
    TARNICK_TEXT("MainWindow", "           s: save a thumbnail image");
// The box's and the second's.
inline constexpr TText ThumbnailHint = TARNICK_TEXT("MainWindow", " Thumbnail image on/off");
inline constexpr TText BatchCaption = TARNICK_TEXT("MainWindow", "Convert");
inline constexpr TText StartCaption = TARNICK_TEXT("MainWindow", "[ Convert ]");
inline constexpr TText StartHint = TARNICK_TEXT("MainWindow", " Convert, then save the files");
inline constexpr TText TransferCaption = TARNICK_TEXT("MainWindow", "[ Convert to PSP (MS) ]");
inline constexpr TText TransferHint =
    TARNICK_TEXT("MainWindow", " Convert, then copy to the PSP (Memory Stick)");
// The names of the presets profile.txt ships with, as the file writes them
// in Japanese; a user's own preset shows as written.
inline constexpr TText ShippedPresetNames[] = {
    TARNICK_TEXT("Presets", "PSP standard (H.264 320x240)"),
    TARNICK_TEXT("Presets", "PSP wide (H.264 480x272)"),
    TARNICK_TEXT("Presets", "PSP wide, small (H.264 368x208)"),
    TARNICK_TEXT("Presets", "PSP high quality (MPEG-4 480x272)"),
    TARNICK_TEXT("Presets", "PSP compatible (MPEG-4 320x240)"),
    TARNICK_TEXT("Presets", "PSP long play (MPEG-4 320x240)"),
    TARNICK_TEXT("Presets", "Phone, small screen (MPEG-4 160x120)"),
    TARNICK_TEXT("Presets", "TV out (MPEG-4 720x480)"),
};
// A settings file the program would not read, and a save that left values
// out ("%1" the file, "%2" the keys).
inline constexpr TText SettingsNotSaved =
    TARNICK_TEXT("MainWindow", "The settings will not be saved.");
inline constexpr TText ValuesLeftOut = TARNICK_TEXT(
    "MainWindow", "%1 cannot hold a value with a line break, so these were not saved: %2");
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
