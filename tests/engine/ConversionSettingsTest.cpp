/*
 * Checks the frame size, sample rate and codec tables, the defaults of ConversionSettings, how
 * out-of-table rows are held in range, and how WithinRanges clamps every number. Changed starts
 * from default settings and applies a lambda, so each case names only the fields it alters.
 */
#include <gtest/gtest.h>

#include "engine/ConversionSettings.h"
#include "engine/EncoderTable.h"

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
  for (std::size_t i = 0; i < FrameSizes.size(); ++i) {
    // Each row's text and its width and height both lead back to the same row.
    EXPECT_EQ(FrameSizeRowOf(FrameSizeText(FrameSizes[i])), static_cast<int>(i));
    EXPECT_EQ(FrameSizeRowOf(FrameSizes[i].Width, FrameSizes[i].Height), static_cast<int>(i));
  }
  EXPECT_EQ(FrameSizeText(FrameSizes[5]), "720x480");
  // Lookups are exact: an upper-case "X" or a size not in the table gives -1.
  EXPECT_EQ(FrameSizeRowOf("320X240"), -1);
  EXPECT_EQ(FrameSizeRowOf(320, 200), -1);
  const std::pair<int, int> rates[] = {{48000, 0}, {44100, 1}, {41000, 2}, {24000, 3}, {22050, -1}};
  for (const auto& [hz, row] : rates) EXPECT_EQ(SampleRateRowOf(hz), row) << hz;
  EXPECT_EQ(CodecOfListName("LIBXVID"), VideoCodec::Xvid);
  // Only the whole list name maps; "XVID" without its prefix finds no codec.
  EXPECT_EQ(CodecOfListName("XVID"), std::nullopt);
  EXPECT_EQ(CodecAt(1), VideoCodec::Mpeg4);
  EXPECT_EQ(CodecAt(3), std::nullopt);
  EXPECT_EQ(ListIndexOf(VideoCodec::Xvid), 2);
}

TEST(ConversionTables, DefaultsAreTheLayoutsRows) {
  const ConversionSettings s;
  EXPECT_EQ(FrameSizeRow(s), DefaultFrameSizeRow);
  EXPECT_EQ(FrameSizeText(s.Frame()), "320x240");
  EXPECT_EQ(SampleRateRow(s), DefaultSampleRateRow);
  EXPECT_EQ(s.SampleRateHz, 24000);
  EXPECT_EQ(s.Codec, VideoCodec::H264);
}

TEST(ConversionTables, RowsSetFromOutsideTheTableAreHeldInIt) {
  ConversionSettings s;
  // Rows past either end are held at the nearest end: row 9 becomes the last row (720x480) and row
  // -1 the first (160x120).
  SetFrameSizeRow(s, 9);
  EXPECT_EQ(FrameSizeText(s.Frame()), "720x480");
  SetFrameSizeRow(s, -1);
  EXPECT_EQ(FrameSizeText(s.Frame()), "160x120");
  // Sample rate row 7 becomes row 3 (24000 Hz), and row -3 becomes row 0 (48000 Hz).
  SetSampleRateRow(s, 7);
  EXPECT_EQ(s.SampleRateHz, 24000);
  SetSampleRateRow(s, -3);
  EXPECT_EQ(s.SampleRateHz, 48000);
}

TEST(ConversionTables, WithinRangesClampsEveryNumber) {
  const ConversionSettings low = Changed([](auto& s) {
    s.FrameWidth = 100;  // no row: the default's
    s.VideoKbps = MinVideoKbps - 1;
    s.FrameRate = MinFrameRate - 1;
    // Like the width, 22050 Hz has no row, and lowest expects the default rate back.
    s.SampleRateHz = 22050;
    s.AudioKbps = MinAudioKbps - 1;
    s.ThumbnailSecond = MinThumbnailSecond - 1;
  });
  const ConversionSettings lowest = Changed([](auto& s) {
    s.VideoKbps = MinVideoKbps;
    s.FrameRate = MinFrameRate;
    s.AudioKbps = MinAudioKbps;
    s.ThumbnailSecond = MinThumbnailSecond;
  });
  const ConversionSettings high = Changed([](auto& s) {
    s.FrameWidth = 720;
    s.FrameHeight = 480;
    s.VideoKbps = MaxVideoKbps + 1;
    s.FrameRate = MaxFrameRate + 1;
    s.SampleRateHz = 48000;
    s.AudioKbps = MaxAudioKbps + 1;
    s.ThumbnailSecond = MaxThumbnailSecond + 1;
  });
  const ConversionSettings highest = Changed([](auto& s) {
    s.FrameWidth = 720;
    s.FrameHeight = 480;
    s.VideoKbps = MaxVideoKbps;
    s.FrameRate = MaxFrameRate;
    s.SampleRateHz = 48000;
    s.AudioKbps = MaxAudioKbps;
    s.ThumbnailSecond = MaxThumbnailSecond;
  });
  // Numbers below their minimum rise to it and numbers above their maximum fall to it. The last
  // two checks show that values already in range pass through unchanged.
  EXPECT_EQ(WithinRanges(low), lowest);
  EXPECT_EQ(WithinRanges(high), highest);
  EXPECT_EQ(WithinRanges(lowest), lowest);
  EXPECT_EQ(WithinRanges(highest), highest);
}

}  // namespace
}  // namespace tarnick
