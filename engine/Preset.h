#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionSettings.h"
#include "engine/Exception.h"

namespace tarnick {

// A preset line's columns in their order: whether a preset applies it (the
// extension and the sound codec are shown, never read: every output is MP4
// with AAC). The list's header row shows each column's title, worded by the
// front end (Said::ColumnTitle). Adding a column is a row here, the function
// that takes it in Preset.cpp, its title in the front ends' words and the
// list's column width in the window's layout.
struct PresetColumnTitle {
  bool Applied;
};
inline constexpr std::array<PresetColumnTitle, 9> PresetColumns{{
    {false},  // the name
    {false},  // the extension
    {true},   // the frame size
    {true},   // the video codec
    {true},   // the frame rate
    {true},   // the video bit rate
    {false},  // the sound codec
    {true},   // the sample rate
    {true},   // the sound bit rate
}};
inline constexpr int PresetColumnCount = static_cast<int>(PresetColumns.size());

// The preset list's header row: the column titles in the installed wording
// as one comma text line (the name's column has none).
std::string PresetHeaderRow();

// Column indices of a preset line that a preset applies, and of its name.
enum PresetColumn {
  ColName = 0,
  ColSize = 2,
  ColVideoCodec = 3,
  ColFrameRate = 4,
  ColVideoKbps = 5,
  ColSampleRate = 7,
  ColAudioKbps = 8,
};

// One line of profile.txt split into its nine columns; a column the line
// does not reach is empty.
struct Preset {
  std::vector<std::string> Columns;
  const std::string& Column(int c) const;
  static Preset FromLine(std::string_view line);
};

// The number text before the first occurrence of `unit` (the whole column's
// start up to it); empty when the unit is missing or stands at the start.
// An occurrence that would start on a double-byte character's second byte
// does not count.
std::string NumberBeforeUnit(std::string_view column, std::string_view unit);

// A preset applied: the settings with every column taken up to the first
// one that is not a number, and that column's error.
struct AppliedPreset {
  ConversionSettings Settings;
  std::optional<NumberTextError> Error;
};

// The preset's size, codec, frame rate, bit rates and sample rate over
// `settings`, in that order. A size or rate the tables do not hold leaves
// the field; the codec is the first of the codec list that holds the column's
// text, else the first; the numbers are held in the controls' ranges.
AppliedPreset ApplyPreset(const Preset& preset, ConversionSettings settings);

}  // namespace tarnick
