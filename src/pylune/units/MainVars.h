#pragma once
// Process-wide values that the launcher owns and the transfer, copy, mail and merge windows read.

#include <QString>

namespace pylune {

extern QString DataDir;          // the data directory: the PATH of alias KIRVO
extern QString TransferZipName;  // file name (with ".zip") of the last transfer file made, at most 20 characters
extern bool ProgressAborted;     // set by the progress dialog's Abort; cleared by each archive operation at its start

void setTransferZipName(const QString& name);  // cuts to 20 characters

} // namespace pylune
