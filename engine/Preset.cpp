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

int ReadNumber(const std::string& column, std::string_view unit) {
  return IntegerFromText(NumberBeforeUnit(column, unit));
}

// Size: exact match against the table's texts, else unchanged.
void TakeSize(const std::string& text, ConversionSettings& s) {
  if (int size = FrameSizeRowOf(text); size >= 0) SetFrameSizeRow(s, size);
}

// Codec: the first list name that holds the column's text, else the first.
void TakeCodec(const std::string& text, ConversionSettings& s) {
  s.Codec = VideoEncoders.front().Codec;
  if (text.empty()) return;
  for (const VideoEncoderRow& row : VideoEncoders) {
    if (row.ListName.find(text) != std::string_view::npos) {
      s.Codec = row.Codec;
      return;
    }
  }
}

void TakeFrameRate(const std::string& text, ConversionSettings& s) {
  s.FrameRate = ReadNumber(text, "fps");
}

void TakeVideoKbps(const std::string& text, ConversionSettings& s) {
  s.VideoKbps = ReadNumber(text, "kbps");
}

// A rate the slider does not hold leaves it.
void TakeSampleRate(const std::string& text, ConversionSettings& s) {
  if (const int hz = ReadNumber(text, "Hz"); SampleRateRowOf(hz) >= 0) s.SampleRateHz = hz;
}

void TakeAudioKbps(const std::string& text, ConversionSettings& s) {
  s.AudioKbps = ReadNumber(text, "kbps");
}

// What each applied column does, in column order, which is the order they
// are applied in.
using TakeColumn = void (*)(const std::string& text, ConversionSettings& s);
constexpr std::array<TakeColumn, PresetColumnCount> ColumnTakers{
    nullptr,       nullptr, TakeSize,       TakeCodec,    TakeFrameRate,
    TakeVideoKbps, nullptr, TakeSampleRate, TakeAudioKbps};

constexpr bool TakersMatchTitles() {
  for (std::size_t c = 0; c < PresetColumns.size(); ++c)
    if ((ColumnTakers[c] != nullptr) != PresetColumns[c].Applied) return false;
  return true;
}
static_assert(TakersMatchTitles(), "every applied column has its taker");

// The numbers stop at the first column that is not one; what came before
// stays set.
void TakeColumns(const Preset& preset, ConversionSettings& s) {
  for (int c = 0; c < PresetColumnCount; ++c)
    if (TakeColumn take = ColumnTakers[static_cast<std::size_t>(c)]) take(preset.Column(c), s);
}

}  // namespace

std::string PresetHeaderRow() {
  std::string row;
  for (std::size_t c = 0; c < PresetColumns.size(); ++c)
    row += c ? "," + Words({Said::ColumnTitle, {}, {}, static_cast<std::int64_t>(c)}) : "";
  return row;
}

AppliedPreset ApplyPreset(const Preset& preset, ConversionSettings settings) {
  AppliedPreset applied{std::move(settings), std::nullopt};
  try {
    TakeColumns(preset, applied.Settings);
  } catch (const NumberTextError& e) {
    applied.Error = e;
  }
  // The numbers as the controls hold them.
  applied.Settings = WithinRanges(std::move(applied.Settings));
  return applied;
}

}  // namespace tarnick
