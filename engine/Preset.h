#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionSettings.h"
#include "engine/Exception.h"

namespace tarnick {

// The preset list's header row: nine column titles, the first empty.
inline constexpr std::string_view PresetHeaderRow =
    ",[拡張子],[ｻｲｽﾞ],[ｺｰﾃﾞｯｸ],[ﾌﾚｰﾑﾚｰﾄ],[ﾋﾞｯﾄﾚｰﾄ],[ｺｰﾃﾞｯｸ],[ｻﾝﾌﾟﾙﾚｰﾄ],[ﾋﾞｯﾄﾚｰﾄ]";

inline constexpr int PresetColumnCount = 9;

// Column indices of a preset line that a preset applies (column 1, the
// extension, and column 6, the sound codec, are shown, never read: every
// output is MP4 with AAC).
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
  std::optional<EConvertError> Error;
};

// The preset's size, codec, frame rate, bit rates and sample rate over
// `settings`, in that order. A size or rate the tables do not hold leaves
// the field; the codec is the first of the codec list that holds the column's
// text, else the first; the numbers are held in the controls' ranges.
AppliedPreset ApplyPreset(const Preset& preset, ConversionSettings settings);

}  // namespace tarnick
