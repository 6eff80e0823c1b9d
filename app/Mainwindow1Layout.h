#pragma once

#include <span>

#include "app/FormLoader.h"

namespace tarnick {

// The controls of the main window, in the order they are made (which is
// also their order on screen: later ones in front).
std::span<const TControlRow> MainForm1Layout();

}  // namespace tarnick
