#include "EmptyArchive.h"

#include <QtEndian>

namespace archive {

QByteArray emptyArchiveBytes(const QByteArray& comment)
{
    constexpr quint32 kEndOfCentralDirectory = 0x06054b50;
    constexpr int kRecordSize = 22;
    const QByteArray kept = comment.left(0xffff);
    QByteArray bytes(kRecordSize, '\0');
    qToLittleEndian<quint32>(kEndOfCentralDirectory, bytes.data());
    // Disk numbers, entry counts, directory size and offset (bytes 4..19) are all zero.
    qToLittleEndian<quint16>(static_cast<quint16>(kept.size()), bytes.data() + 20);
    return bytes + kept;
}

} // namespace archive
