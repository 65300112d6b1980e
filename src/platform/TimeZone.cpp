#include "TimeZone.h"

#include <QTimeZone>

namespace platform {
namespace {

std::optional<int>& biasOverride()
{
    static std::optional<int> minutes;
    return minutes;
}

std::optional<QDateTime>& clockOverride()
{
    static std::optional<QDateTime> moment;
    return moment;
}

} // namespace

int standardBiasMinutes(const QTimeZone& zone, int year)
{
    // Midwinter of one hemisphere is midsummer of the other: one of the two instants is standard time.
    for (int month : {1, 7}) {
        const QDateTime instant(QDate(year, month, 1), QTime(12, 0), Qt::UTC);
        if (!zone.isDaylightTime(instant))
            return -zone.offsetFromUtc(instant) / 60;
    }
    return -zone.standardTimeOffset(QDateTime(QDate(year, 1, 1), QTime(12, 0), Qt::UTC)) / 60;
}

int standardBiasMinutes()
{
    if (biasOverride())
        return *biasOverride();
    // Asked for every line a merge logs: the zone's rules are looked up once per year of the clock, and the
    // clock's year (which reads the local zone) at most once a minute of the system's clock.
    static int cachedYear = 0;
    static int cachedBias = 0;
    static qint64 yearAskedAt = 0;  // 0: the system's clock is asked at the next call
    int year = cachedYear;
    if (clockOverride()) {
        year = clockOverride()->date().year();
        yearAskedAt = 0;
    } else {
        const qint64 moment = QDateTime::currentMSecsSinceEpoch();
        if (yearAskedAt == 0 || moment < yearAskedAt || moment - yearAskedAt >= 60'000) {
            year = QDateTime::currentDateTime().date().year();
            yearAskedAt = moment;
        }
    }
    if (year != cachedYear) {
        cachedBias = standardBiasMinutes(QTimeZone::systemTimeZone(), year);
        cachedYear = year;
    }
    return cachedBias;
}

QDateTime now()
{
    return clockOverride() ? *clockOverride() : QDateTime::currentDateTime();
}

ScopedBiasOverride::ScopedBiasOverride(std::optional<int> minutes) : previous_(biasOverride())
{
    biasOverride() = minutes;
}

ScopedBiasOverride::~ScopedBiasOverride()
{
    biasOverride() = previous_;
}

ScopedClockOverride::ScopedClockOverride(std::optional<QDateTime> moment) : previous_(clockOverride())
{
    clockOverride() = std::move(moment);
}

ScopedClockOverride::~ScopedClockOverride()
{
    clockOverride() = previous_;
}

} // namespace platform
