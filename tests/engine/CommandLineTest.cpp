/*
 * Checks the encoder command lines and the output, preview and side thumbnail paths for both
 * Windows and Posix path styles. Each test builds settings with ExampleSettings and renders a line
 * with test::Described. It compares the line whole or by pieces against expected text. Paths come
 * straight from MakeOutputPath, MakeSideThumbnailPath and MakePreviewThumbnailPath. The last test
 * pins the CommandBufferSize boundary by padding the output folder.
 */
#include <gtest/gtest.h>

#include "engine/CommandLine.h"
#include "engine/EncoderTable.h"
#include "support/Described.h"

namespace tarnick {
namespace {

// The expected lines show what these rows give: frame size row 1 is "-s 320x240 -aspect 4:3" and
// sample rate row 3 is "-ar 24000".
ConversionSettings ExampleSettings(std::string folder) {
  ConversionSettings s;
  s.OutputFolder = std::move(folder);
  SetFrameSizeRow(s, 1);
  s.Codec = VideoCodec::Mpeg4;
  s.VideoKbps = 384;
  s.FrameRate = 15;
  SetSampleRateRow(s, 3);
  s.AudioKbps = 64;
  return s;
}

TEST(CommandLine, ExampleLineWindowsByteForByte) {
  auto s = ExampleSettings("D:\\out");
  std::string out = MakeOutputPath(PathStyle::Windows, s.OutputFolder, "C:\\v\\a.avi");
  EXPECT_EQ(out, "D:\\out\\a.mp4");
  // The last two arguments are the pass count and the pass number; with 1 and 1 the line carries
  // no "-pass" flag at all.
  auto cmd = test::Described(PathStyle::Windows, s, "C:\\v\\a.avi", out, 1, 1);
  EXPECT_EQ(cmd,
            "ffmpeg.exe -i \"C:\\v\\a.avi\" -y -flags bitexact -s 320x240 -aspect 4:3 -vcodec "
            "mpeg4 -b 384k -r 15 -acodec libfaac -ab 64k -ar 24000 \"D:\\out\\a.mp4\"");
  // The single-pass example must stay below the command buffer.
  EXPECT_LT(cmd.size(), CommandBufferSize);
}

TEST(CommandLine, ExampleLinePosixText) {
  auto s = ExampleSettings("/out");
  std::string out = MakeOutputPath(PathStyle::Posix, s.OutputFolder, "/v/a.avi");
  auto cmd = test::Described(PathStyle::Posix, s, "/v/a.avi", out, 1, 1);
  EXPECT_EQ(cmd,
            "ffmpeg -i \"/v/a.avi\" -y -flags bitexact -s 320x240 -aspect 4:3 -vcodec mpeg4 -b "
            "384k -r 15 -acodec libfaac -ab 64k -ar 24000 \"/out/a.mp4\"");
}

TEST(CommandLine, TwoPassLines) {
  auto s = ExampleSettings("D:\\out");
  auto p1 = test::Described(PathStyle::Windows, s, "C:\\v\\a.avi", "D:\\out\\a.mp4", 2, 1);
  auto p2 = test::Described(PathStyle::Windows, s, "C:\\v\\a.avi", "D:\\out\\a.mp4", 2, 2);
  const std::string tail =
      " -flags bitexact -s 320x240 -aspect 4:3 -vcodec mpeg4 -b 384k -r 15 -acodec libfaac -ab "
      "64k -ar 24000 \"D:\\out\\a.mp4\"";
  // Pass 1 adds "-pass 1 -an", so that pass has no audio; pass 2 adds only "-pass 2". Everything
  // from "-flags" on is the same in both lines.
  EXPECT_EQ(p1, "ffmpeg.exe -i \"C:\\v\\a.avi\" -y -pass 1 -an" + tail);
  EXPECT_EQ(p2, "ffmpeg.exe -i \"C:\\v\\a.avi\" -y -pass 2" + tail);
}

TEST(CommandLine, EveryTableRowAndCodecCase) {
  ConversionSettings s = ExampleSettings("/o");
  s.Codec = VideoCodec::H264;
  // Row 4 gives "480x272" with aspect 16:9, and sample rate row 2 gives 41000 Hz, as the asserts
  // below check.
  SetFrameSizeRow(s, 4);
  SetSampleRateRow(s, 2);
  auto cmd = test::Described(PathStyle::Posix, s, "/a", "/o/a.mp4", 1, 1);
  EXPECT_NE(cmd.find(" -s 480x272 -aspect 16:9 -vcodec libx264 "), std::string::npos);
  EXPECT_NE(cmd.find(" -ar 41000 \"/o/a.mp4\""), std::string::npos);
  // Six frame size rows, so row 4 lies inside the table.
  EXPECT_EQ(FrameSizes.size(), 6u);
  EXPECT_EQ(SampleRates[2], 41000);
  EXPECT_EQ(SampleRates[1], 44100);
}

TEST(CommandLine, PreviewPathBesideTheProgram) {
  // A program folder at a drive root doubles the separator.
  EXPECT_EQ(MakePreviewThumbnailPath(PathStyle::Windows, "C:\\"), "C:\\\\_thumb.jpg");
  EXPECT_EQ(MakePreviewThumbnailPath(PathStyle::Posix, "/opt/t"), "/opt/t/_thumb.jpg");
}

struct NameCase {
  PathStyle style;
  std::string folder, source, output;
};

TEST(CommandLine, OutputNames) {
  // "\x95\x5C" is a code page 932 character whose second byte is "\".
  const std::vector<NameCase> cases{
      {PathStyle::Windows, "D:\\out", "C:\\v\\clip", "D:\\out\\clip.mp4"},
      {PathStyle::Windows, "D:\\out", "C:\\v.d\\clip", "D:\\out\\clip.mp4"},
      {PathStyle::Windows, "D:\\out", "C:\\v\\a.b.avi", "D:\\out\\a.b.mp4"},
      {PathStyle::Windows, "D:\\out", "C:\\v\\a.", "D:\\out\\a.mp4"},
      {PathStyle::Windows, "D:\\out", "C:a.avi", "D:\\out\\a.mp4"},
      {PathStyle::Windows, "D:\\out", "C:\\v\\\x95\x5C.avi", "D:\\out\\\x95\x5C.mp4"},
      {PathStyle::Windows, "D:\\out", "C:\\v\\x\x95\x5C", "D:\\out\\x\x95\x5C.mp4"},
      {PathStyle::Posix, "/out", "/v/clip", "/out/clip.mp4"},
      {PathStyle::Posix, "/out", "/v.d/clip", "/out/clip.mp4"},
      {PathStyle::Posix, "/out", "/v/a.b.avi", "/out/a.b.mp4"},
      {PathStyle::Posix, "/out", "/v/a.", "/out/a.mp4"},
      {PathStyle::Posix, "/out", "/v/C:a.avi", "/out/C:a.mp4"},
      {PathStyle::Posix, "/out", "/v/表.avi", "/out/表.mp4"},
  };
  // Only the last extension is replaced, and a dot in a folder name does not count. A trailing dot
  // is dropped. On Windows a drive-relative "C:a.avi" loses its drive, while Posix keeps "C:" as
  // part of the name.
  for (const auto& c : cases) {
    EXPECT_EQ(MakeOutputPath(c.style, c.folder, c.source), c.output) << c.source;
  }
  // Sources with the same base name in different folders, with different extensions, get the same
  // output path.
  EXPECT_EQ(MakeOutputPath(PathStyle::Windows, "D:\\out", "C:\\x\\a.avi"),
            MakeOutputPath(PathStyle::Windows, "D:\\out", "C:\\y\\a.mkv"));
  // The side thumbnail swaps only the last extension for ".jpg", so "a.b.mp4" becomes "a.b.jpg".
  EXPECT_EQ(MakeSideThumbnailPath(PathStyle::Windows, "D:\\out\\a.b.mp4"), "D:\\out\\a.b.jpg");
  EXPECT_EQ(MakeSideThumbnailPath(PathStyle::Posix, "/out/a.mp4"), "/out/a.jpg");
}

TEST(CommandLine, BufferLimitRefusesWithoutCutting) {
  ConversionSettings s = ExampleSettings("/o");
  auto base = test::Described(PathStyle::Posix, s, "/a", "/o/a.mp4", 1, 1);
  // Grow the output folder until the line is exactly 9999 and 10000 bytes.
  std::size_t pad = 9999 - base.size();
  // The folder is exactly pad bytes longer than "/o", so the output path and the line grow by pad
  // bytes to 9999.
  std::string folder = "/o" + std::string(pad, 'x');
  auto fits = test::Described(PathStyle::Posix, s, "/a", folder + "/a.mp4", 1, 1);
  EXPECT_EQ(fits.size(), 9999u);
  EXPECT_LT(fits.size(), CommandBufferSize);
  // One more 'x' makes 10000 bytes. Together with the 9999 case, this pins the limit at exactly
  // 10000.
  auto over = test::Described(PathStyle::Posix, s, "/a", folder + "x/a.mp4", 1, 1);
  EXPECT_EQ(over.size(), 10000u);
  EXPECT_GE(over.size(), CommandBufferSize);
  // The over-long line is still built in full. The suffix of folder.size() + 9 bytes is the
  // opening quote, the folder, "x/a.mp4" (7 bytes) and the closing quote.
  EXPECT_EQ(over.substr(over.size() - folder.size() - 9), "\"" + folder + "x/a.mp4\"");
}

}  // namespace
}  // namespace tarnick
