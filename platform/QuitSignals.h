#pragma once

#include <functional>

namespace tarnick {

// Turns a request to end the program from outside (SIGTERM, SIGHUP, SIGINT)
// into a call on the user-interface thread, made while events are handled,
// so the program can stop its encoder and close its windows properly instead
// of dying with a child still writing. With `brokenPipe`, a reader that
// closed the program's output (SIGPIPE: `| head`) is such a request too.
// Installing again replaces the call; an empty one puts the default actions
// back, except that a closed output then only fails the write.
void InstallQuitSignalHandler(std::function<void()> onQuit, bool brokenPipe = false);

// The signal of the last request handed on (0 before any).
int LastQuitSignal();

}  // namespace tarnick
