/*
 * Tests how ApplyPreset lays a comma-separated preset line over ConversionSettings. Columns are
 * applied in order: size, codec, frame rate, video bitrate, sample rate, audio bitrate. Fields
 * with no column, such as two-pass, thumbnail and output folder, keep their earlier values. Each
 * number is read with the integer rule after its unit is cut off, then held in its control's
 * range. A column that fails to read stops the apply there and returns an error together with the
 * settings reached so far.
 */
#include <gtest/gtest.h>

#include "engine/ConversionSettings.h"
#include "engine/EncoderTable.h"
#include "engine/Exception.h"
#include "engine/Preset.h"

namespace tarnick {
namespace {

// Builds a full line with the fixed columns name, mp4 and AAC around the given ones. The defaults
// are 48000Hz, 768kbps and 128kbps.
Preset Line(std::string size, std::string codec, std::string fps, std::string rate = "48000Hz",
            std::string vk = "768kbps", std::string ak = "128kbps") {
  return Preset::FromLine("name,mp4," + size + "," + codec + "," + fps + "," + vk + ",AAC," + rate +
                          "," + ak);
}

// The layout's settings with some fields changed.
template <class Change>
ConversionSettings Changed(Change change) {
  ConversionSettings s;
  change(s);
  return s;
}

// Applied with no failure: the settings.
ConversionSettings Applied(const Preset& preset, ConversionSettings before = {}) {
  // The settings and the error come back together; this helper is only for presets expected to
  // apply without error.
  AppliedPreset applied = ApplyPreset(preset, std::move(before));
  EXPECT_FALSE(applied.Error) << applied.Error->Message();
  return applied.Settings;
}

TEST(Preset, AppliesEveryColumnAndLeavesTheRest) {
  ConversionSettings before;
  before.TwoPass = true;
  before.SideThumbnail = false;
  before.ThumbnailSecond = 7;
  before.OutputFolder = "/out";
  ConversionSettings want = before;
  // 480x272 lands on size row 4 and 44100Hz on sample-rate row 1.
  SetFrameSizeRow(want, 4);
  want.Codec = VideoCodec::Mpeg4;
  want.FrameRate = 24;
  want.VideoKbps = 512;
  SetSampleRateRow(want, 1);
  want.AudioKbps = 96;
  EXPECT_EQ(Applied(Line("480x272", "MPEG4", "24fps", "44100Hz", "512kbps", "96kbps"), before),
            want);
}

TEST(Preset, CodecMatching) {
  // Codec text matches case-sensitively against the encoder list names: X264 and LIB both give
  // LIBX264, and XVID gives LIBXVID. Lowercase mpeg4, H264 and the empty text match no name and
  // give LIBX264, even though the codec before was Xvid.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"X264", "LIBX264"},  {"LIB", "LIBX264"},  {"XVID", "LIBXVID"}, {"MPEG4", "MPEG4"},
      {"mpeg4", "LIBX264"}, {"H264", "LIBX264"}, {"", "LIBX264"}};
  for (const auto& [text, expected] : cases) {
    ConversionSettings before;
    before.Codec = VideoCodec::Xvid;
    EXPECT_EQ(VideoEncoderOf(Applied(Line("320x240", text, "30fps"), before).Codec).ListName,
              expected)
        << text;
  }
}

TEST(Preset, SizeAndRateOnlyOnExactValues) {
  ConversionSettings before;
  SetFrameSizeRow(before, 3);
  SetSampleRateRow(before, 1);
  // 320X240 with a capital X and 32000Hz match no row, so the earlier rows 3 and 1 stay.
  ConversionSettings s = Applied(Line("320X240", "MPEG4", "30fps", "32000Hz"), before);
  EXPECT_EQ(FrameSizeRow(s), 3);
  EXPECT_EQ(SampleRateRow(s), 1);
  // 720x480 and 41000Hz are listed values, giving size row 5 and sample-rate row 2.
  s = Applied(Line("720x480", "MPEG4", "30fps", "41000Hz"));
  EXPECT_EQ(FrameSizeRow(s), 5);
  EXPECT_EQ(SampleRateRow(s), 2);
}

TEST(Preset, NumbersAreHeldInTheControlsRanges) {
  // 0fps is raised to the frame-rate minimum; 9999kbps and 1kbps are held to the video maximum and
  // the audio minimum.
  ConversionSettings s = Applied(Line("320x240", "MPEG4", "0fps", "24000Hz", "9999kbps", "1kbps"));
  EXPECT_EQ(s.FrameRate, MinFrameRate);
  EXPECT_EQ(s.VideoKbps, MaxVideoKbps);
  EXPECT_EQ(s.AudioKbps, MinAudioKbps);
  // 60fps is held down to the maximum, and -3kbps rises to the video minimum. $100kbps reads as
  // hex 256 and is held to the audio maximum.
  s = Applied(Line("320x240", "MPEG4", "60fps", "24000Hz", "-3kbps", "$100kbps"));
  EXPECT_EQ(s.FrameRate, MaxFrameRate);
  EXPECT_EQ(s.VideoKbps, MinVideoKbps);
  EXPECT_EQ(s.AudioKbps, MaxAudioKbps);
}

TEST(Preset, FrameRateTexts) {
  // $1Efps reads as hex 30. 60 is held to 30 and 0 is raised to 1.
  const std::vector<std::pair<std::string, int>> ok{{"60fps", 30}, {"$1Efps", 30}, {"0fps", 1}};
  for (const auto& [text, fps] : ok)
    EXPECT_EQ(Applied(Line("320x240", "MPEG4", text)).FrameRate, fps) << text;
  const std::vector<std::pair<std::string, std::string>> bad{
      {"fps30", "''"}, {"30", "''"}, {"29.97fps", "'29.97'"}, {"30 fps", "''"}};
  for (const auto& [text, quoted] : bad) {
    AppliedPreset applied = ApplyPreset(Line("320x240", "MPEG4", text), {});
    ASSERT_TRUE(applied.Error) << text;
    EXPECT_EQ(applied.Error->Message(), quoted + " は整数ではありません") << text;
  }
}

// A column that is not a number stops there: what came before it is set,
// what comes after it keeps the value before.
TEST(Preset, FailureKeepsEarlierColumns) {
  // Each case fails at a later column than the one before it. The expected settings hold every
  // column before the failing one and the defaults after it.
  const struct {
    Preset preset;
    ConversionSettings want;
  } cases[] = {
      {Line("640x480", "XVID", "29.97fps"), Changed([](auto& s) {
         SetFrameSizeRow(s, 2);
         s.Codec = VideoCodec::Xvid;
       })},
      {Line("640x480", "XVID", "20fps", "48kHz"), Changed([](auto& s) {
         SetFrameSizeRow(s, 2);
         s.Codec = VideoCodec::Xvid;
         s.FrameRate = 20;
         s.VideoKbps = 768;
       })},
      {Line("640x480", "XVID", "20fps", "48000Hz", "768kbps", "128"), Changed([](auto& s) {
         SetFrameSizeRow(s, 2);
         s.Codec = VideoCodec::Xvid;
         s.FrameRate = 20;
         s.VideoKbps = 768;
         SetSampleRateRow(s, 0);
       })},
      // No columns at all (nothing selected): the codec goes back to the
      // first, the size stays, and the frame rate fails.
      {Preset{}, ConversionSettings{}},
  };
  for (const auto& c : cases) {
    ConversionSettings before;
    before.Codec = VideoCodec::Mpeg4;
    // The codec set before is Mpeg4, so each expectation also shows whether the codec column was
    // reached.
    AppliedPreset applied = ApplyPreset(c.preset, before);
    ASSERT_TRUE(applied.Error);
    EXPECT_EQ(applied.Settings, c.want) << c.preset.Column(ColFrameRate);
  }
}

TEST(Preset, NumberBeforeUnit) {
  // The number is the text before the first occurrence of the unit; with no unit, or nothing
  // before it, the result is empty.
  EXPECT_EQ(NumberBeforeUnit("30fps", "fps"), "30");
  EXPECT_EQ(NumberBeforeUnit("1fpsfps", "fps"), "1");
  EXPECT_EQ(NumberBeforeUnit("fps", "fps"), "");
  EXPECT_EQ(NumberBeforeUnit("48000", "Hz"), "");
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

TEST(Preset, HeaderRowIsTheListsFirstLineByteForByte) {
  // The header must match this literal byte for byte, and splitting it as a line gives one column
  // per PresetColumns entry.
  EXPECT_EQ(PresetHeaderRow(),
            ",[拡張子],[ｻｲｽﾞ],[ｺｰﾃﾞｯｸ],[ﾌﾚｰﾑﾚｰﾄ],[ﾋﾞｯﾄﾚｰﾄ],[ｺｰﾃﾞｯｸ],[ｻﾝﾌﾟﾙﾚｰﾄ],[ﾋﾞｯﾄﾚｰﾄ]");
  EXPECT_EQ(Preset::FromLine(PresetHeaderRow()).Columns.size(), PresetColumns.size());
}

}  // namespace
}  // namespace tarnick
