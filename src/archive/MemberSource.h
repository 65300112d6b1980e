#pragma once
// The data of one member while an archive is saved: a libzip source that reads the file itself, so that
// each member reports its start, its bytes and its end to the progress relay, and an abort is noticed
// between blocks rather than only when libzip next looks. libzip opens the source only inside
// zip_close(); a file that has vanished or cannot be read by then fails the save with a message naming
// it.

#include <QFile>
#include <QString>
#include <zip.h>

namespace archive {

class ProgressRelay;

class MemberSource {
public:
    MemberSource(QString filePath, QString memberName, ProgressRelay& relay);
    ~MemberSource();
    MemberSource(const MemberSource&) = delete;
    MemberSource& operator=(const MemberSource&) = delete;

    // A libzip source over this object, owned by libzip once added to the archive; this object must
    // outlive the archive handle.
    zip_source_t* makeSource(zip_t* za);

    const QString& filePath() const { return filePath_; }
    const QString& memberName() const { return memberName_; }
    // Why reading failed (empty when it did not, or when the stop was an abort).
    const QString& failure() const { return failure_; }

private:
    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t open();
    zip_int64_t read(void* data, zip_uint64_t length);
    zip_int64_t stat(void* data, zip_uint64_t length);
    zip_int64_t fail(int zipErrorCode, const QString& why);

    QString filePath_;
    QString memberName_;
    ProgressRelay& relay_;
    QFile file_;
    qint64 size_ = 0;
    qint64 done_ = 0;
    QString failure_;
    zip_error_t error_;
};

} // namespace archive
