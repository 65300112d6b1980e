#pragma once
// Passes the events of one save or extraction on to the caller's ArchiveProgress: drops repeats and
// steps back (libzip's whole-archive figure and our own byte counts can both wobble), and remembers an
// abort once asked for, so that every later question is answered the same without asking again.

#include "ArchiveProgress.h"

namespace archive {

class ProgressRelay {
public:
    explicit ProgressRelay(const ArchiveProgress& hooks);

    void archivePercent(int percent);
    void beginMember(const QString& name);   // reports 0 for it
    void memberPercent(int percent);
    void endMember();                        // reports 100 for it
    // Bytes done of a total, as a percent (a total of 0 counts as done).
    static int percentOf(qint64 done, qint64 total);

    // Asks the caller (until the first yes) and tells whether the work is to stop.
    bool shouldStop();
    bool aborted() const { return aborted_; }

private:
    const ArchiveProgress& hooks_;
    int archiveReported_ = -1;
    int memberReported_ = -1;
    QString member_;
    bool aborted_ = false;
};

} // namespace archive
