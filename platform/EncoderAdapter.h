#pragma once

#include <string>
#include <string_view>

#include "engine/EncoderArguments.h"

namespace tarnick {

// Reads the output of "ffmpeg -hide_banner -encoders": the lines after the
// "------" rule, each "<flags> <name> <description>".
EncoderList ParseEncoderList(std::string_view text);

// Asks the encoder for its list once per program run and encoder path; an
// encoder that cannot be asked gives an empty list.
const EncoderList& ProbeEncoders(const std::string& encoderPath);

}  // namespace tarnick
