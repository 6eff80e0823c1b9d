#pragma once

#include <string>

namespace tarnick {

// Texts made from the option table at build time (tarnick-cli-doc), so the
// manual and the shell completions name the options the parser takes.

// The OPTIONS section of tarnick-cli(1) in man(7) markup, ".SH OPTIONS" on.
std::string ManOptionsSection();

// The bash completion script (bash-completion's completions folder).
std::string BashCompletion();

// The zsh completion function file `_tarnick-cli`.
std::string ZshCompletion();

}  // namespace tarnick
