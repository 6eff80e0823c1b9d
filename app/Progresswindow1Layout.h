#pragma once

#include <span>
#include <string_view>

#include "app/FormLoader.h"
#include "engine/BatchJob.h"

namespace tarnick {

// Every text the progress window shows, in one place; the layout and the
// handlers use these names.
namespace ProgressForm1Text {
// The window's title for the platform, never drawn.
inline constexpr std::string_view Title = "Tarnick";
// Label1 until the first pass names its files.
inline constexpr std::string_view NamesAtStart = "***.*** -> ***.***";
// Label2 until the first tick: sizes in kilobytes, "KB -> " between.
inline constexpr std::string_view SizesAtStart = "0KB -> 0KB";
inline constexpr std::string_view SizeBetween = "KB -> ";
inline constexpr std::string_view SizeUnit = "KB";
inline constexpr std::string_view CancelCaption = "×";
inline constexpr std::string_view CancelHint = " ｷｬﾝｾﾙ";
// A cancel that stopped nothing (the batch's own message).
inline constexpr std::string_view CancelFailed = CancelFailedMessage;
}  // namespace ProgressForm1Text

// The controls of the progress window, in the order they are drawn (later
// ones on top).
std::span<const TControlRow> ProgressForm1Layout();

}  // namespace tarnick
