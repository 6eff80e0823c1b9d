#pragma once

#include <string>
#include <string_view>

namespace tarnick {

// The columns of the terminal open at `fd`: its window size, else the
// COLUMNS variable, else 80. Asked anew on every call, so a resized window
// counts from the next line drawn.
int TerminalColumns(int fd);

// The columns `text` takes on a terminal: East Asian wide characters take
// two, combining marks none. Counted from our own table, not the process
// locale, which may be "C". A byte that is no UTF-8 counts as one column.
int DisplayWidth(std::string_view text);

// `text` in at most `columns` columns: whole when it fits, else its start
// and its end (where a file name keeps its extension) around "…".
std::string CutInMiddle(std::string_view text, int columns);
// `text` in at most `columns` columns: whole, or its start and "…".
std::string CutAtEnd(std::string_view text, int columns);

}  // namespace tarnick
