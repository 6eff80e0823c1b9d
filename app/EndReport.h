#pragma once

#include <string>

#include "engine/BatchSession.h"
#include "engine/PathStyle.h"

namespace tarnick {

// Why a file was not converted, in the user's language: the refusal, the
// failure with what the system or the encoder said, or that it was gone.
std::string ReasonText(const FileOutcome& file);

// One line per file that failed, was refused or was gone (not one skipped,
// nor a cancelled one): "name: reason". Empty when there is none.
std::string NotConvertedList(const SessionResult& result, PathStyle style);

}  // namespace tarnick
