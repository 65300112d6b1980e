#include "SlotGuard.h"

#include "Ui.h"

#include <QString>
#include <cstdio>
#include <exception>

namespace platform {
namespace {

QString messageOfCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        if (!text.isEmpty())
            return text;
    } catch (...) {
    }
    return QStringLiteral("An unexpected error occurred. The operation was stopped.");
}

} // namespace

void reportCurrentException() noexcept
{
    try {
        errorBox(messageOfCurrentException());
    } catch (...) {
        // The error box itself failed; the message is all that can still be saved.
        std::fputs("An error occurred and its message could not be shown.\n", stderr);
    }
}

} // namespace platform
