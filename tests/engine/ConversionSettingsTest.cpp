#include <gtest/gtest.h>

#include "engine/ConversionSettings.h"

namespace tarnick {
namespace {

// The layout's settings with some fields changed.
template <class Change>
ConversionSettings Changed(Change change) {
  ConversionSettings s;
  change(s);
  return s;
}

TEST(ConversionTables, RowsOfSizesRatesAndCodecs) {
  for (std::size_t i = 0; i < SizeTable.size(); ++i)
    EXPECT_EQ(SizeIndexOf(SizeTable[i].Text), static_cast<int>(i));
  EXPECT_EQ(SizeIndexOf("320X240"), -1);
  const std::pair<int, int> rates[] = {{48000, 0}, {44100, 1}, {41000, 2}, {24000, 3}, {22050, -1}};
  for (const auto& [hz, row] : rates) EXPECT_EQ(SampleRateIndexOf(hz), row) << hz;
  EXPECT_EQ(CodecIndexOf("LIBXVID"), 2);
  EXPECT_EQ(CodecIndexOf("XVID"), -1);
}

TEST(ConversionTables, WithinRangesClampsEveryNumber) {
  const ConversionSettings low = Changed([](auto& s) {
    s.SizeIndex = -1;
    s.VideoKbps = MinVideoKbps - 1;
    s.FrameRate = MinFrameRate - 1;
    s.SampleRateIndex = -2;
    s.AudioKbps = MinAudioKbps - 1;
    s.ThumbnailSecond = MinThumbnailSecond - 1;
  });
  const ConversionSettings lowest = Changed([](auto& s) {
    s.SizeIndex = 0;
    s.VideoKbps = MinVideoKbps;
    s.FrameRate = MinFrameRate;
    s.SampleRateIndex = 0;
    s.AudioKbps = MinAudioKbps;
    s.ThumbnailSecond = MinThumbnailSecond;
  });
  const ConversionSettings high = Changed([](auto& s) {
    s.SizeIndex = 6;
    s.VideoKbps = MaxVideoKbps + 1;
    s.FrameRate = MaxFrameRate + 1;
    s.SampleRateIndex = 4;
    s.AudioKbps = MaxAudioKbps + 1;
    s.ThumbnailSecond = MaxThumbnailSecond + 1;
  });
  const ConversionSettings highest = Changed([](auto& s) {
    s.SizeIndex = 5;
    s.VideoKbps = MaxVideoKbps;
    s.FrameRate = MaxFrameRate;
    s.SampleRateIndex = 3;
    s.AudioKbps = MaxAudioKbps;
    s.ThumbnailSecond = MaxThumbnailSecond;
  });
  EXPECT_EQ(WithinRanges(low), lowest);
  EXPECT_EQ(WithinRanges(high), highest);
  EXPECT_EQ(WithinRanges(lowest), lowest);
  EXPECT_EQ(WithinRanges(highest), highest);
}

}  // namespace
}  // namespace tarnick
