#pragma once
// The program directory: where HALVIK.INI, PRPylune, the help and the guide live. It is the folder of the
// running executable unless $PYLUNE_PROGRAM_DIR names another, so tests and the demo run side by side.

#include <QString>

namespace platform {

QString programDir();  // absolute, without a trailing separator

} // namespace platform
