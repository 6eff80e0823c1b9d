/*
 * Checks two readers of encoder logs against expected answers. LastMeaningfulLine picks, from the
 * tail of a failed run's log, the one line a user is told. TellsDamagedSource judges a single line
 * on whether it shows a cut or damaged source. Each test is a table of input and expected result,
 * checked in one loop.
 */
#include <gtest/gtest.h>

#include "engine/EncoderMessages.h"

namespace tarnick {
namespace {

// The ends of real logs of failed runs, and what a user is told of each.
TEST(EncoderMessages, TheLastLineThatSaysWhy) {
  // The closing statistics libx264 prints after the real error. The second case expects these, the
  // Qavg line and "Conversion failed!" to be passed over for the earlier "Incomplete MB-tree stats
  // file." line.
  const std::string x264Stats =
      "[libx264 @ 0x55ba67e30400] frame I:1     Avg QP: 9.66  size: 10846\n"
      "[libx264 @ 0x55ba67e30400] consecutive B-frames:  3.6%  7.3% 38.2% 50.9%\n"
      "[libx264 @ 0x55ba67e30400] mb I  I16..4: 51.2% 21.8% 27.1%\n"
      "[libx264 @ 0x55ba67e30400] 8x8 transform intra:25.5% inter:27.9%\n"
      "[libx264 @ 0x55ba67e30400] coded y,uvDC,uvAC intra: 17.3% 38.0% 36.3%\n"
      "[libx264 @ 0x55ba67e30400] i16 v,h,dc,p: 81% 18%  1%  0%\n"
      "[libx264 @ 0x55ba67e30400] i8c dc,h,v,p: 47% 20% 32%  1%\n"
      "[libx264 @ 0x55ba67e30400] Weighted P-Frames: Y:0.0% UV:0.0%\n"
      "[libx264 @ 0x55ba67e30400] ref B L0: 74.3% 21.6%  4.1%\n"
      "[libx264 @ 0x55ba67e30400] kb/s:798.47\n";
  // The output header and stream description never count as a reason: a log holding only these
  // gives an empty answer.
  const std::string streams =
      "Output #0, mp4, to '/out/.a.mp4.part':\n"
      "  Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, mono, fltp, 69 kb/s\n"
      "    Metadata:\n"
      "      encoder         : Lavc aac\n";
  // In the expected answers, the " @ 0x…" address inside a bracketed tag is dropped, so "[libx264
  // @ 0x55ba67e30400] level 2.1 …" is told as "[libx264] level 2.1 …". Generic follow-up lines
  // such as "Error submitting video frame to the encoder" lose to the tagged line before them. A
  // progress line ending in "\r" does not hide the line after it. A lone "$ ffmpeg …" command line
  // yields nothing, and trailing "\r\n" and blank lines are trimmed.
  const std::vector<std::pair<std::string, std::string>> cases{
      {streams +
           "frame=    5 fps=0.0 q=7.5 size=       0kB time=00:00:00.13 bitrate=   2.6kbits/s\r"
           "[MPEG4 encoder @ 0x563b059e7a40] Input is longer than 2-pass log file\n"
           "Error submitting video frame to the encoder\n"
           "[aac @ 0x563b058eb940] Qavg: 105.498\n"
           "[aac @ 0x563b058eb940] 2 frames left in the queue on closing\n"
           "Conversion failed!\n",
       "[MPEG4 encoder] Input is longer than 2-pass log file"},
      {streams + "[libx264 @ 0x55ba67e30400] Incomplete MB-tree stats file.\n" +
           "Error submitting video frame to the encoder\n" + x264Stats +
           "[aac @ 0x55c9ab55cd00] Qavg: 105.498\nConversion failed!\n",
       "[libx264] Incomplete MB-tree stats file."},
      {"/v/b.avi: Invalid data found when processing input\n",
       "/v/b.avi: Invalid data found when processing input"},
      {"[libx264 @ 0x5583] level 2.1 does not fit the frame\n"
       "Error initializing output stream 0:0 -- Error while opening encoder for output stream "
       "#0:0 - maybe incorrect parameters such as bit_rate, rate, width or height\n"
       "Conversion failed!\n",
       "[libx264] level 2.1 does not fit the frame"},
      // Only ffmpeg's closing words: they are all there is to tell.
      {streams + "Conversion failed!\n", "Conversion failed!"},
      {"$ ffmpeg -i a.avi -y /out/a.mp4\n", ""},
      {streams, ""},
      {"", ""},
      {"fake encoder: failing as asked\r\n\r\n  \n", "fake encoder: failing as asked"},
  };
  // The whole log is streamed on a mismatch, so the failing case shows in the test output.
  for (const auto& [log, words] : cases) EXPECT_EQ(LastMeaningfulLine(log), words) << log;
}

// Lines of real runs on cut and damaged files, and of sound runs.
TEST(EncoderMessages, LinesThatTellADamagedSource) {
  // Lines from demuxers and decoders, and "file: corrupt … in stream" lines, count as damage.
  // Encoder, muxer, progress and final lines do not. The same phrases inside a metadata tag, a
  // quoted input name or a missing-file error must not count either.
  const std::vector<std::pair<std::string, bool>> cases{
      {"[matroska,webm @ 0x55a760a12980] File ended prematurely", true},
      {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x559f027b3980] stream 1, offset 0x95c43: partial file", true},
      {"[avi @ 0x56411c9fd980] Packet corrupt (stream = 0, dts = 183).", true},
      {"cut.avi: corrupt input packet in stream 0", true},
      {"flip.mkv: corrupt decoded frame in stream 0", true},
      {"[h264 @ 0x5653e32f3ec0] error while decoding MB 0 3", true},
      {"[h264 @ 0x5653e32f3ec0] concealing 289 DC, 289 AC, 289 MV errors in P frame", true},
      {"Error while decoding stream #0:0: Invalid data found when processing input", true},
      {"[NULL @ 0x559f027b4ec0] Invalid NAL unit size (4440 > 1461).", true},
      {"[mpeg4 @ 0x1] concealing 81 DC, 81 AC, 81 MV errors in P frame", true},
      // The encoders, the muxer and ffmpeg's account of a good run.
      {"[libx264 @ 0x55ba67e30400] kb/s:798.47", false},
      {"[MPEG4 encoder @ 0x563b059e7a40] Input is longer than 2-pass log file", false},
      {"[mp4 @ 0x1] Starting second pass: moving the moov atom to the beginning of the file",
       false},
      {"frame=  300 fps=0.0 q=-1.0 Lsize=     575kB time=00:00:10.00 bitrate= 471.1kbits/s", false},
      {"Conversion failed!", false},
      {"", false},
      // Tags and names hold any words.
      {"    title           : error while decoding MB 1 1, partial file", false},
      {"Input #0, matroska,webm, from 'partial file, corrupt input packet in stream 0.mkv':",
       false},
      {"a: corrupt input packet in stream 0.mkv: No such file or directory", false},
  };
  for (const auto& [line, damaged] : cases) EXPECT_EQ(TellsDamagedSource(line), damaged) << line;
}

}  // namespace
}  // namespace tarnick
