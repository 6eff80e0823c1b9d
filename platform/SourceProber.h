#pragma once

#include <string>
#include <vector>

#include "engine/SourceProbe.h"

class QByteArray;

namespace tarnick {

// ffprobe beside the encoder (the pair of one installation), else on PATH;
// empty when there is none.
std::string LocateProbe(const std::string& encoderPath);

// What ffprobe is asked for one source: streams and format as JSON.
std::vector<std::string> ProbeArguments(const std::string& source);

// ffprobe's JSON report read into what a conversion needs; Unreadable when
// the text is no such report.
SourceProbe ReadProbeReport(const QByteArray& json);

// A probe that ended badly, with the last line ffprobe wrote as its reason.
SourceProbe FailedProbe(int exitCode, bool crashed, const QByteArray& messages);

inline constexpr int ProbeTimeoutMs = 30000;
// What is kept of a probe's report; a source of thousands of streams is
// not worth more.
inline constexpr int ProbeReportLimit = 16 << 20;

}  // namespace tarnick
