#pragma once

namespace tarnick {

// The custom controls as assistive technology sees them: the fade button
// as a push button, the digit bar and the spin edit as spin boxes, the
// progress bar with its value, the browse edit as an edit. Installs the
// toolkit's interfaces first, so these are asked before them; call after
// the application object exists.
void InstallControlAccessibility();

}  // namespace tarnick
