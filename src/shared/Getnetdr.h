#pragma once
// The network control directory: every program that shares the contact manager's tables must give the
// table engine the same one. The contact manager's setup program writes it into HALVIK.INI beside the
// program.

#include <QString>

namespace shared {

// True with the directory in `directory` when HALVIK.INI names one. When it is not set ("xx", empty or
// blank, or no file at all), asks whether to run the setup program, starts it on Yes without waiting, and
// returns false with `directory` holding what was read; the caller then ends.
bool GetNetControlDir(QString& directory);

} // namespace shared
