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
    // Asked once per change row during a merge: the zone's rules are looked up once per year of the clock.
    static int cachedYear = 0;
    static int cachedBias = 0;
    const int year = now().date().year();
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
