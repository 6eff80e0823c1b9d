#pragma once

#include <span>

#include "app/FormLoader.h"

namespace tarnick {

// The controls of the progress window, in the order they are drawn (later
// ones on top).
std::span<const TControlRow> ProgressForm1Layout();

}  // namespace tarnick
