#pragma once

#include <string>
#include <vector>

class QProcess;

namespace tarnick {

// Makes a process about to be started end when this program ends, even
// when the program is killed outright (parent-death signal on Linux).
void EndWithProgram(QProcess& process);

// Sets what `process` runs: `program` with `arguments`, handed to the
// child byte for byte. A Linux path is bytes, not always UTF-8, and
// QProcess would pass its text through a codec that mangles what is not.
// The process also ends with this program, as with EndWithProgram.
// `inherited` are descriptors of this program the child keeps open under
// their numbers (all others close as they always do).
void SetChildCommand(QProcess& process, const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::vector<int>& inherited = {});

// Why `process` failed to start, as the system tells it. A start that fails
// making its pipes leaves Qt's text naming the errno of something else
// ("No such file or directory" when the descriptors ran out), so the
// descriptors are looked at first.
std::string StartFailure(const QProcess& process);

}  // namespace tarnick
