#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Utf8.h"

namespace tarnick {

// The video encoders a user can choose, in the codec list's order.
enum class VideoCodec { H264, Mpeg4, Xvid };

// A frame of the size table: its pixels and the shape a player shows it in.
struct FrameSize {
  int Width = 0;
  int Height = 0;
  int AspectWidth = 4;
  int AspectHeight = 3;
  bool operator==(const FrameSize&) const = default;
};

inline constexpr std::array<FrameSize, 6> FrameSizes{{
    {160, 120, 4, 3},
    {320, 240, 4, 3},
    {640, 480, 4, 3},
    {368, 208, 16, 9},
    {480, 272, 16, 9},
    {720, 480, 16, 9},
}};

// Row 2 is forty-one thousand, as the slider's label and the preset rule say.
inline constexpr std::array<int, 4> SampleRates{48000, 44100, 41000, 24000};

// Ranges the controls keep their values in.
inline constexpr int MinFrameRate = 1, MaxFrameRate = 30;
inline constexpr int MinVideoKbps = 48, MaxVideoKbps = 768;
inline constexpr int MinAudioKbps = 32, MaxAudioKbps = 128;
inline constexpr int MinThumbnailSecond = 0, MaxThumbnailSecond = 60;

// What the window starts with, and what the settings file's missing keys
// leave.
inline constexpr int DefaultFrameSizeRow = 1;   // 320x240
inline constexpr int DefaultSampleRateRow = 3;  // 24000 Hz
inline constexpr int DefaultFrameRate = 15;
inline constexpr int DefaultVideoKbps = 384;
inline constexpr int DefaultAudioKbps = 64;
inline constexpr int DefaultThumbnailSecond = 1;

// The encoding choices of one batch, as values. Indices of the sliders and
// of the codec list exist only at the window's controls and in the settings
// file. The defaults are the values the window starts with.
struct ConversionSettings {
  int FrameWidth = FrameSizes[DefaultFrameSizeRow].Width;
  int FrameHeight = FrameSizes[DefaultFrameSizeRow].Height;
  VideoCodec Codec = VideoCodec::H264;
  int VideoKbps = DefaultVideoKbps;
  int FrameRate = DefaultFrameRate;
  int SampleRateHz = SampleRates[DefaultSampleRateRow];
  int AudioKbps = DefaultAudioKbps;
  bool TwoPass = false;
  bool SideThumbnail = true;
  int ThumbnailSecond = DefaultThumbnailSecond;
  std::string OutputFolder;
  // Fill the frame whatever the picture's shape (not stored: the window
  // always keeps the shape).
  bool Stretch = false;

  int Passes() const { return TwoPass ? 2 : 1; }
  FrameSize Frame() const;
  bool operator==(const ConversionSettings&) const = default;
};

// What the settings file holds besides the encoding choices: the main
// window's place and the selected line of the preset list (0 the header
// row, -1 none). The defaults are the layout's.
struct StoredSettings {
  int Left = 20;
  int Top = 20;
  int PresetIndex = -1;
  ConversionSettings Conversion;
  bool operator==(const StoredSettings&) const = default;
};

// "320x240", as the size slider's label and a preset column write it.
std::string FrameSizeText(const FrameSize& size);
// The row of a size text ("320x240", exactly), of a frame, of a rate;
// -1 for none.
int FrameSizeRowOf(std::string_view text);
int FrameSizeRowOf(int width, int height);
int SampleRateRowOf(int hz);

// The values of a row, held in the table (the slider's own rule).
void SetFrameSizeRow(ConversionSettings& settings, int row);
void SetSampleRateRow(ConversionSettings& settings, int row);
// The rows of the settings' values; a value no row holds gives the row of
// the default.
int FrameSizeRow(const ConversionSettings& settings);
int SampleRateRow(const ConversionSettings& settings);

// Every number held in its control's range and every table value in its
// table, as the controls would show them.
ConversionSettings WithinRanges(ConversionSettings settings);

}  // namespace tarnick
