#include "engine/Preset.h"

#include <utility>

#include "engine/CommaText.h"
#include "engine/EncoderTable.h"
#include "engine/NumberText.h"
#include "engine/PathStyle.h"

namespace tarnick {

const std::string& Preset::Column(int c) const {
  static const std::string empty;
  return c >= 0 && static_cast<std::size_t>(c) < Columns.size() ? Columns[c] : empty;
}

Preset Preset::FromLine(std::string_view line) {
  return Preset{SplitCommaText(line)};
}

std::string NumberBeforeUnit(std::string_view column, std::string_view unit) {
  // Preset texts are held as UTF-8 on Posix and as code page 932 on Windows;
  // the lead-byte rule of the native path style tells characters apart.
  std::size_t from = 0;
  while (true) {
    auto at = column.find(unit, from);
    if (at == std::string_view::npos) return std::string();
    if (IsSingleByteAt(NativePathStyle, column, at)) return std::string(column.substr(0, at));
    from = at + 1;
  }
}

namespace {

int ReadNumber(const Preset& preset, int column, std::string_view unit) {
  return StrToInt(NumberBeforeUnit(preset.Column(column), unit));
}

// The numbers stop at the first column that is not one; what came before
// stays set.
void TakeColumns(const Preset& preset, ConversionSettings& s) {
  // Size: exact match against the table's texts, else unchanged.
  if (int size = FrameSizeRowOf(preset.Column(ColSize)); size >= 0) SetFrameSizeRow(s, size);

  // Codec: the first list name that holds the column's text, else the first.
  s.Codec = VideoEncoders.front().Codec;
  if (const std::string& codec = preset.Column(ColVideoCodec); !codec.empty()) {
    for (const VideoEncoderRow& row : VideoEncoders) {
      if (row.ListName.find(codec) != std::string_view::npos) {
        s.Codec = row.Codec;
        break;
      }
    }
  }

  s.FrameRate = ReadNumber(preset, ColFrameRate, "fps");
  s.VideoKbps = ReadNumber(preset, ColVideoKbps, "kbps");
  if (const int hz = ReadNumber(preset, ColSampleRate, "Hz"); SampleRateRowOf(hz) >= 0)
    s.SampleRateHz = hz;
  s.AudioKbps = ReadNumber(preset, ColAudioKbps, "kbps");
}

}  // namespace

AppliedPreset ApplyPreset(const Preset& preset, ConversionSettings settings) {
  AppliedPreset applied{std::move(settings), std::nullopt};
  try {
    TakeColumns(preset, applied.Settings);
  } catch (const EConvertError& e) {
    applied.Error = e;
  }
  // The numbers as the controls hold them.
  applied.Settings = WithinRanges(std::move(applied.Settings));
  return applied;
}

}  // namespace tarnick
