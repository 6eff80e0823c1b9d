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

// Runs the probe and waits for it, at most `timeoutMs` (a dry run).
SourceProbe ProbeSourceNow(const std::string& probePath, const std::string& source, int timeoutMs);

inline constexpr int ProbeTimeoutMs = 30000;
// What is kept of a probe's report; a source of thousands of streams is
// not worth more.
inline constexpr int ProbeReportLimit = 16 << 20;

}  // namespace tarnick
