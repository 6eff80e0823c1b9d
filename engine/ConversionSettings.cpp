#include "engine/ConversionSettings.h"

#include <algorithm>

namespace tarnick {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

template <class Table, class Match>
int IndexIn(const Table& table, Match match) {
  auto at = std::find_if(table.begin(), table.end(), match);
  return at == table.end() ? -1 : static_cast<int>(at - table.begin());
}

template <class Table>
int LastIndexOf(const Table& table) {
  return static_cast<int>(table.size()) - 1;
}

}  // namespace

int SizeIndexOf(std::string_view text) {
  return IndexIn(SizeTable, [&](const FrameSize& row) { return row.Text == text; });
}

int SampleRateIndexOf(int hz) {
  return IndexIn(SampleRateTable, [&](const SampleRate& row) { return row.Hz == hz; });
}

int CodecIndexOf(std::string_view name) {
  return IndexIn(CodecNames, [&](std::string_view codec) { return codec == name; });
}

ConversionSettings WithinRanges(ConversionSettings s) {
  s.SizeIndex = std::clamp(s.SizeIndex, 0, LastIndexOf(SizeTable));
  s.FrameRate = std::clamp(s.FrameRate, MinFrameRate, MaxFrameRate);
  s.VideoKbps = std::clamp(s.VideoKbps, MinVideoKbps, MaxVideoKbps);
  s.SampleRateIndex = std::clamp(s.SampleRateIndex, 0, LastIndexOf(SampleRateTable));
  s.AudioKbps = std::clamp(s.AudioKbps, MinAudioKbps, MaxAudioKbps);
  s.ThumbnailSecond = std::clamp(s.ThumbnailSecond, MinThumbnailSecond, MaxThumbnailSecond);
  return s;
}

}  // namespace tarnick
