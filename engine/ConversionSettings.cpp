/*
 * Maps settings values to and from rows of the FrameSizes and SampleRates tables, and holds a
 * whole settings record within the controls' ranges. A lookup gives -1 when no row matches. The
 * Row getters turn that into the default row, and the setters clamp the row they are given, so
 * WithinRanges first snaps size and rate onto table rows, then clamps the plain numbers.
 */
#include "engine/ConversionSettings.h"

#include <algorithm>

namespace tarnick {

namespace {

// A linear search: the first matching row wins, so a duplicate row is never returned.
template <class Table, class Match>
int IndexIn(const Table& table, Match match) {
  auto at = std::find_if(table.begin(), table.end(), match);
  return at == table.end() ? -1 : static_cast<int>(at - table.begin());
}

// A row out of range lands on the nearest end: -1 gives row 0, and 9 gives row 5 of FrameSizes.
template <class Table>
int ClampedRow(const Table& table, int row) {
  return std::clamp(row, 0, static_cast<int>(table.size()) - 1);
}

}  // namespace

// A size off the table is kept as its own shape: 400x300 gives aspect 400:300, that is, square
// pixels.
FrameSize ConversionSettings::Frame() const {
  const int row = FrameSizeRowOf(FrameWidth, FrameHeight);
  return row >= 0 ? FrameSizes[static_cast<std::size_t>(row)]
                  : FrameSize{FrameWidth, FrameHeight, FrameWidth, FrameHeight};
}

std::string FrameSizeText(const FrameSize& size) {
  return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

// Only an exact match counts: "320x240" gives 1, while "320X240" or " 320x240" gives -1.
int FrameSizeRowOf(std::string_view text) {
  return IndexIn(FrameSizes, [&](const FrameSize& row) { return FrameSizeText(row) == text; });
}

int FrameSizeRowOf(int width, int height) {
  return IndexIn(FrameSizes,
                 [&](const FrameSize& row) { return row.Width == width && row.Height == height; });
}

int SampleRateRowOf(int hz) {
  return IndexIn(SampleRates, [&](int rate) { return rate == hz; });
}

void SetFrameSizeRow(ConversionSettings& s, int row) {
  const FrameSize& size = FrameSizes[static_cast<std::size_t>(ClampedRow(FrameSizes, row))];
  s.FrameWidth = size.Width;
  s.FrameHeight = size.Height;
}

void SetSampleRateRow(ConversionSettings& s, int row) {
  s.SampleRateHz = SampleRates[static_cast<std::size_t>(ClampedRow(SampleRates, row))];
}

int FrameSizeRow(const ConversionSettings& s) {
  const int row = FrameSizeRowOf(s.FrameWidth, s.FrameHeight);
  return row >= 0 ? row : DefaultFrameSizeRow;
}

int SampleRateRow(const ConversionSettings& s) {
  const int row = SampleRateRowOf(s.SampleRateHz);
  return row >= 0 ? row : DefaultSampleRateRow;
}

// A size or rate matching no row takes the default row, not the nearest one: 400x300 becomes
// 320x240, and 22050 Hz becomes 24000.
ConversionSettings WithinRanges(ConversionSettings s) {
  SetFrameSizeRow(s, FrameSizeRow(s));
  SetSampleRateRow(s, SampleRateRow(s));
  s.FrameRate = std::clamp(s.FrameRate, MinFrameRate, MaxFrameRate);
  s.VideoKbps = std::clamp(s.VideoKbps, MinVideoKbps, MaxVideoKbps);
  s.AudioKbps = std::clamp(s.AudioKbps, MinAudioKbps, MaxAudioKbps);
  s.ThumbnailSecond = std::clamp(s.ThumbnailSecond, MinThumbnailSecond, MaxThumbnailSecond);
  return s;
}

}  // namespace tarnick
