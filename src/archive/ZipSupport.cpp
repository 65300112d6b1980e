/*
 * Turns libzip error codes, together with the errno they may carry, into ArchiveFailure kinds, and
 * into libzip's own message text.
 */
#include "ZipSupport.h"

#include <cerrno>

namespace archive {

ArchiveFailure failureOf(int zipErrorCode, int systemErrorCode)
{
    // libzip's code decides first, and the system code is consulted only for codes not listed
    // here. For example, ZIP_ER_OPEN with ENOENT becomes Missing, and any unlisted code with
    // ENOSPC becomes NoSpace.
    switch (zipErrorCode) {
    case ZIP_ER_NOENT:
        return ArchiveFailure::Missing;
    case ZIP_ER_NOZIP:
        return ArchiveFailure::NotAnArchive;
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
        return ArchiveFailure::Damaged;
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
        return ArchiveFailure::WrongPassword;
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        return ArchiveFailure::Unsupported;
    default:
        break;
    }
    if (systemErrorCode == ENOSPC || systemErrorCode == EDQUOT)
        return ArchiveFailure::NoSpace;
    if (zipErrorCode == ZIP_ER_OPEN && systemErrorCode == ENOENT)
        return ArchiveFailure::Missing;
    return ArchiveFailure::Io;
}

ArchiveFailure failureOf(const zip_error_t& error)
{
    // The system code counts only when libzip marks it as an errno (ZIP_ET_SYS); otherwise 0 is
    // passed, which matches none of the tests.
    return failureOf(zip_error_code_zip(&error), zip_error_system_type(&error) == ZIP_ET_SYS
                                                     ? zip_error_code_system(&error) : 0);
}

QString describe(zip_error_t& error)
{
    return QString::fromUtf8(zip_error_strerror(&error));
}

QString describe(int zipErrorCode, int systemErrorCode)
{
    // A temporary error is built from the two codes so that libzip formats the text, which is
    // copied into the QString before zip_error_fini.
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zipErrorCode, systemErrorCode);
    const QString text = describe(error);
    zip_error_fini(&error);
    return text;
}

} // namespace archive
