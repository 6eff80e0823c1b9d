#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/ConversionSettings.h"

namespace tarnick {

// The encoders an installed ffmpeg lists for -encoders.
struct EncoderList {
  std::set<std::string> Names;
  bool Has(std::string_view name) const { return Names.count(std::string(name)) != 0; }
};

// One encoder run as the batch decides it: what it reads, what it writes
// and, for a conversion, which pass it is.
struct EncoderRun {
  EncoderRunKind Kind = EncoderRunKind::Conversion;
  std::string Source;
  std::string Output;  // the MP4 of a conversion, the JPEG of a thumbnail
  ConversionSettings Settings;
  int Pass = 1;    // of a conversion: 1..Passes
  int Passes = 1;  // 1, or 2 for two-pass encoding
};

// Private places of one run, chosen by whoever starts it.
struct RunPlaces {
  std::string PassLogPrefix;  // two-pass statistics, in a private folder
  std::string ProgressPath;   // ffmpeg's -progress report; empty: none
};

// Sample rates the AAC encoders take.
int NearestAacRate(int hz);

// A relative path made absolute against the working folder, byte for byte
// (no normalising: a link and ".." mean what they meant).
std::string AbsoluteForEncoder(const std::string& path);

// The argument list that runs (without the program), built once from the
// run, its settings and what the installed encoder offers.
std::vector<std::string> BuildEncoderArguments(const EncoderRun& run, const EncoderList& encoders,
                                               const RunPlaces& places = {});

}  // namespace tarnick
