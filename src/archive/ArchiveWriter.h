#pragma once
// Writes a transfer archive: the files of one base folder chosen by DOS masks, in the order of the masks,
// each stored under its bare file name (no folders, no directory entries), deflated, and encrypted with
// the traditional PKWARE scheme when a password is set, which Info-ZIP ("unzip -P") and every peer
// open; and the archive comment that tells the kinds of transfer file apart.
//
// Masks compare without case ("Userprf!.*" takes userprf!.db). A mask that matches nothing adds
// nothing. A file that an earlier mask already took keeps its first place and is stored once.
//
// save() never leaves a partial archive under the target's name: the archive is built under a hidden
// temporary name in the target's folder and renamed over the target only when complete and flushed. On
// any failure (ArchiveError) or abort (ArchiveAborted) an earlier file of the target's name is left as it
// was and the temporary file is gone.
//
// Spanning a transfer over diskettes is a layer above this one: it saves the archive to a local file
// first and then spreads that finished file over the volumes, so the writer knows nothing of volumes.

#include "ArchiveProgress.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace archive {

class ProgressRelay;
class StagedFile;

class ArchiveWriter {
public:
    explicit ArchiveWriter(QString targetPath);

    void setComment(const QString& comment);   // at most 65,535 bytes of UTF-8
    void setPassword(const QString& password); // as UTF-8 bytes; empty: members are not encrypted
    void setBaseFolder(const QString& folder);

    // Takes the regular files of the base folder (links left out) that match `mask`, in name order, and
    // returns how many were new. Throws ArchiveError (Missing) when the base folder does not exist.
    int addMatching(const QString& mask);
    // The bare names of the members so far, in the order they will be stored.
    QStringList memberNames() const;

    // Writes the archive; throws ArchiveError or ArchiveAborted (see above). The files are read now, so a
    // file taken by addMatching() that has gone since fails the save with a message naming it.
    void save(const ArchiveProgress& progress = {}) const;

private:
    struct Member {
        QString filePath;
        QString name;
    };

    void saveEmpty(StagedFile& staged) const;
    void saveMembers(StagedFile& staged, ProgressRelay& relay) const;

    QString target_;
    QString comment_;
    QString password_;
    QString baseFolder_;
    std::vector<Member> members_;
};

} // namespace archive
