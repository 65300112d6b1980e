#pragma once
// The small glue between libzip's C interface and ours: owners that close its handles, and the
// translation of its error codes into ArchiveFailure kinds and readable texts.

#include "ArchiveError.h"

#include <memory>
#include <zip.h>

namespace archive {

struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

ArchiveFailure failureOf(const zip_error_t& error);
ArchiveFailure failureOf(int zipErrorCode, int systemErrorCode = 0);
// libzip's own text, e.g. "Write error: No space left on device".
QString describe(zip_error_t& error);
QString describe(int zipErrorCode, int systemErrorCode = 0);

} // namespace archive
