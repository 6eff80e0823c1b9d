#pragma once

#include <string>
#include <string_view>

namespace tarnick {

// The line of an encoder's messages that tells why a run failed: the last
// one that is not progress, statistics or ffmpeg's closing words
// ("Conversion failed!", "Error submitting video frame ..."), with the
// component's address left out ("[libx264] Incomplete MB-tree stats
// file."). When none is left, the last line that is not progress or a
// description of the streams; empty when there is none either.
std::string LastMeaningfulLine(std::string_view messages);

// Whether one line of an encoder's messages says that its source is
// damaged: its file ends before its own index or header says ("partial
// file", "File ended prematurely"), or its packets or pictures do not
// decode ("corrupt input packet", "error while decoding MB ..."). Words of
// the encoders and the output file say nothing of the source.
bool TellsDamagedSource(std::string_view line);

}  // namespace tarnick
