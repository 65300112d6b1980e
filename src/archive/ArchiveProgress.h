#pragma once
// What a progress dialog needs from a running save or extraction: the percent of the whole archive, the
// percent of the member at work with its name, and a way to ask for an abort. Every hook is optional.
//
// The hooks run on the caller's thread, inside save() or extractMatching(), often enough to drive a
// dialog (each member reports at least its start, 0, and its end, 100); a hook may let the event loop
// run. Percentages of the archive never go down and end at 100 after a complete run; a member's never
// go down between its 0 and its 100. abortRequested is asked at every report and between blocks of
// data; once it has said yes, the operation stops and throws ArchiveAborted.

#include <QString>
#include <functional>

namespace archive {

struct ArchiveProgress {
    std::function<void(int percent)> archivePercent;
    std::function<void(const QString& member, int percent)> memberPercent;
    std::function<bool()> abortRequested;
};

} // namespace archive
