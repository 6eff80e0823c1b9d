#pragma once

#include <span>
#include <string_view>

#include "app/FormLoader.h"

namespace tarnick {

// Every text the progress window shows, in one place; the layout and the
// handlers use these names (the catalogue's, as the main window's).
namespace ProgressForm1Text {
// The window's title for the platform, never drawn.
inline constexpr TText Title = {nullptr, "Tarnick"};
// Label1 until the first pass names its files.
inline constexpr TText NamesAtStart = {nullptr, "***.*** -> ***.***"};
// Label2 until the first tick: sizes in kilobytes, "KB -> " between.
inline constexpr TText SizesAtStart = {nullptr, "0KB -> 0KB"};
inline constexpr TText SizeBetween = {nullptr, "KB -> "};
inline constexpr TText SizeUnit = {nullptr, "KB"};
inline constexpr TText CancelCaption = {nullptr, "×"};
inline constexpr TText CancelHint = TARNICK_TEXT("ProgressWindow", " Cancel");
// A cancel that stopped nothing.
inline constexpr TText CancelFailed =
    TARNICK_TEXT("ProgressWindow", "The conversion could not be stopped.");
}  // namespace ProgressForm1Text

// The controls of the progress window, in the order they are drawn (later
// ones on top).
std::span<const TControlRow> ProgressForm1Layout();

}  // namespace tarnick
