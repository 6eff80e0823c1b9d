#pragma once

#include <string>

#include "engine/BatchSession.h"
#include "engine/Exception.h"

namespace tarnick {

// The console's English words for what the batch reports as values.

// A pass refused before any run.
std::string RefusalText(PassRefusal why);
// A pass that did not end well (the encoder's own last meaningful line
// where it ended with an error).
std::string FailureText(const PassResult& result);
// A file converted from a damaged source: where it ends or fails.
std::string DamageText(const SourceDamage& damage);
// Why a converted file has no side thumbnail.
std::string ThumbnailLossText(ThumbnailLoss why, const std::string& detail);
// A file left out before the batch.
std::string LeftOutText(LeftOut why);
// What the engine and the platform layer say (installed as the engine's
// wording at start, so no message of theirs reaches the console in another
// language).
std::string ConsoleSayingText(const Saying& saying);

}  // namespace tarnick
