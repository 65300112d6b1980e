#pragma once
// The two ways an archive operation ends early. ArchiveError is a failure, with a kind that callers test
// (a wrong password is told to the user differently from a damaged file) and a message that names the
// file. ArchiveAborted is the user's own abort from the progress dialog; it is deliberately no
// ArchiveError, so that a handler catching failures never reports an abort as one.

#include <QString>
#include <stdexcept>

namespace archive {

enum class ArchiveFailure {
    Missing,       // the archive (or the folder it belongs in) does not exist
    NotAnArchive,  // the file is no zip archive at all
    Damaged,       // a zip archive, but truncated or corrupt
    WrongPassword, // the members are encrypted with another password, or none was given
    UnsafeMember,  // a member that is no plain file under a bare name, or two members of one name
    Unsupported,   // one part of a spanned set, or a compression or encryption this build cannot read
    NoSpace,       // the disk is full, or too small for what is to be extracted
    Io,            // any other failure to read or write a file
};

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveFailure kind, const QString& message);

    ArchiveFailure kind() const { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    ArchiveFailure kind_;
};

class ArchiveAborted : public std::runtime_error {
public:
    explicit ArchiveAborted(const QString& archivePath);
};

} // namespace archive
