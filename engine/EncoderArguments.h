#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/ConversionSettings.h"
#include "engine/EncoderTable.h"
#include "engine/SourceProbe.h"

namespace tarnick {

// One encoder run as the batch decides it: what it reads, what it writes
// and, for a conversion, which pass it is.
struct EncoderRun {
  EncoderRunKind Kind = EncoderRunKind::Conversion;
  std::string Source;
  std::string SourceFingerprint;  // named by the output's mark
  std::string Output;             // the MP4 of a conversion, the JPEG of a thumbnail
  // The output as the program holds it open (a work file's descriptor): the
  // encoder writes into that very file through /dev/fd, so no one can put
  // another file or a link under its name meanwhile; -1: by its name.
  int OutputDescriptor = -1;
  ConversionSettings Settings;
  int Pass = 1;    // of a conversion: 1..Passes
  int Passes = 1;  // 1, or 2 for two-pass encoding
  // What the source holds; without a probe the whole frame is filled and
  // the encoder picks the streams.
  SourceProbe Probe;
};

// Private places of one run, chosen by whoever starts it.
struct RunPlaces {
  std::string PassLogPrefix;  // two-pass statistics, in a private folder
  std::string ProgressPath;   // ffmpeg's -progress report; empty: none
};

// The frame the settings ask for.
PictureSize FrameOf(const ConversionSettings& settings);

// The largest picture of the display shape that fits the frame as it is
// shown (its pixels `frameSampleAspect` wide), both sides even (what 4:2:0
// needs); the frame itself when the shape is unknown.
PictureSize FitInside(double displayWidth, double displayHeight, PictureSize frame,
                      double frameSampleAspect = 1.0);

// The shape of a frame's pixels, as the size table shows the frame: 32:27
// for the TV frame 720x480 (16:9); square for the others.
Rational FrameSampleAspect(PictureSize frame);

// The rate a conversion asked for `asked` frames a second writes: the NTSC
// form (30000/1001 for 30) from an NTSC source, the asked rate otherwise.
Rational OutputFrameRate(int asked, const SourceProbe& probe);

// The picture's way through the filters: deinterlaced where the source is
// or may be interlaced, to the output rate from the file's start where one
// is given, fitted into the frame as it is shown and padded with black (or,
// with `stretch`, made to fill it), its colours made BT.601 (HDR
// tone-mapped) and tagged so.
std::string PictureFilter(const SourceProbe& probe, PictureSize frame, const Rational* rate,
                          bool stretch);

// The sound's way through the filters: from the picture's first frame,
// padded with silence or cut, mono on both sides at its loudness, more
// channels mixed to two without clipping.
std::string SoundFilter(const SourceProbe& probe);

// Sample rates the AAC encoders take.
int NearestAacRate(int hz);

// A relative path made absolute against the working folder, byte for byte
// (no normalising: a link and ".." mean what they meant).
std::string AbsoluteForEncoder(const std::string& path);

// The argument list that runs (without the program), built once from the
// run, its settings and what the installed encoder offers.
std::vector<std::string> BuildEncoderArguments(const EncoderRun& run, const EncoderList& encoders,
                                               const RunPlaces& places = {});

// The conversion line as the user reads it, with the program name, from
// the run's own values (the described form: "ffmpeg -i "a.avi" -y ...").
// It is shown and measured against the command buffer; what runs is the
// argument list above, which no one reads back from this text.
std::string DescribedLine(const EncoderRun& run, PathStyle style);

}  // namespace tarnick
