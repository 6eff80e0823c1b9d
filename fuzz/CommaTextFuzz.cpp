// The comma text rule and the preset reader on any line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/CommaText.h"
#include "engine/ConversionSettings.h"
#include "engine/EncoderTable.h"
#include "engine/Exception.h"
#include "engine/NumberText.h"
#include "engine/Preset.h"

namespace {

using namespace tarnick;

// Every column quoted, inner quotes doubled: this must split back into the
// same columns.
std::string Quoted(const std::vector<std::string>& columns) {
  std::string line;
  for (const auto& c : columns) {
    if (!line.empty()) line += ',';
    line += '"';
    for (char ch : c) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    line += '"';
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> columns = SplitCommaText(line);
  for (const auto& c : columns) FUZZ_CHECK(c.find('\0') == std::string::npos);
  FUZZ_CHECK(SplitCommaText(Quoted(columns)) == columns);
  // Byte 0 ends the text.
  if (auto zero = line.find('\0'); zero != std::string_view::npos)
    FUZZ_CHECK(SplitCommaText(line.substr(0, zero)) == columns);

  const Preset preset = Preset::FromLine(line);
  FUZZ_CHECK(preset.Columns == columns);
  for (int c = -1; c <= PresetColumnCount; ++c) {
    const bool inside = c >= 0 && static_cast<std::size_t>(c) < columns.size();
    FUZZ_CHECK(preset.Column(c) == (inside ? columns[static_cast<std::size_t>(c)] : std::string()));
  }

  // Whatever the line, the settings stay what the controls can show; a
  // column that is no number is the one failure allowed.
  const AppliedPreset applied = ApplyPreset(preset, ConversionSettings{});
  const ConversionSettings& s = applied.Settings;
  FUZZ_CHECK(s == WithinRanges(s));
  FUZZ_CHECK(ListIndexOf(s.Codec) >= 0);
  FUZZ_CHECK(FrameSizeRowOf(s.FrameWidth, s.FrameHeight) >= 0);
  FUZZ_CHECK(SampleRateRowOf(s.SampleRateHz) >= 0);
  if (!applied.Error) {
    FUZZ_CHECK(s.FrameRate ==
               std::clamp(IntegerFromText(NumberBeforeUnit(preset.Column(ColFrameRate), "fps")),
                          MinFrameRate, MaxFrameRate));
    FUZZ_CHECK(s.AudioKbps ==
               std::clamp(IntegerFromText(NumberBeforeUnit(preset.Column(ColAudioKbps), "kbps")),
                          MinAudioKbps, MaxAudioKbps));
  }
  return 0;
}
