/*
 * Builds a conversion-pass EncoderRun from its parts and returns DescribedLine's text for it in
 * the given path style.
 */
#pragma once

#include <string>

#include "engine/EncoderArguments.h"

namespace tarnick::test {

// The described line of one conversion pass.
inline std::string Described(PathStyle style, const ConversionSettings& settings,
                             const std::string& source, const std::string& output, int passes,
                             int pass) {
  EncoderRun run;
  run.Kind = EncoderRunKind::Conversion;
  run.Source = source;
  run.Output = output;
  run.Settings = settings;
  run.Passes = passes;
  run.Pass = pass;
  return DescribedLine(run, style);
}

}  // namespace tarnick::test
