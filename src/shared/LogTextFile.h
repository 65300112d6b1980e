#pragma once
// A text file written line by line (the activity log, the histories, the trace reports) that never raises.
// Every failure becomes a status and a last-error text, and once a record has failed the following calls
// on it do nothing, so a whole report can be written without checking each line.
//
// Use: fill Name and Kind, then LogOpen, LogAppend or LogRewrite, LogWriteLine any number of times, LogClose.
// The file is an ANSI text file as the other edition writes it: Windows-1252, lines ended by CR LF, every
// line flushed so the file is complete up to the last line even if the program ends abruptly. A character
// that code page 1252 lacks is written as '?'.

#include "CappedText.h"

#include <QString>
#include <memory>

class QFile;

namespace shared {

inline constexpr qint32 LogStatusClosed = 0;
inline constexpr qint32 LogStatusOpen = -1;        // bound to its name, and writable after append or rewrite
inline constexpr qint32 LogStatusFailed = 1;       // an operation on the file failed
inline constexpr qint32 LogStatusBindFailed = 2;   // the name cannot be used as a file

struct TLogTextFile {
    TLogTextFile();
    ~TLogTextFile();
    TLogTextFile(TLogTextFile&&) noexcept;
    TLogTextFile& operator=(TLogTextFile&&) noexcept;

    QString Name;           // the whole path
    CappedText<64> Kind;    // what the file is, for the error texts ("Pylune Log File")
    std::unique_ptr<QFile> File;
    qint32 Status = LogStatusClosed;  // set back to LogStatusClosed to use a failed record again
};

// Binds the record to Name. False, with status 2, when Name cannot be a file: blank, a folder, or in a
// folder that does not exist. A bound or failed record is left as it is (true).
bool LogOpen(TLogTextFile& log);
// Opens the existing file for writing at its end; a missing file fails with status 1.
void LogAppend(TLogTextFile& log);
// Creates the file empty, truncating an existing one.
void LogRewrite(TLogTextFile& log);
void LogWriteLine(TLogTextFile& log, const QString& line);
void LogClose(TLogTextFile& log);
// The text of the last failure or misuse; cleared at the start of every call above. One per program.
QString LogLastError();

} // namespace shared
