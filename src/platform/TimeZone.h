#pragma once
// The system clock and time zone as the suite sees them. Change rows carry GMT; displays convert with the
// standard bias only (local = GMT - bias minutes), never with daylight saving. Tests fix both the bias
// and the clock with the scoped overrides below.

#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace platform {

// Minus the system zone's standard (non-daylight) offset from UTC, in minutes: 300 in New York, -60 in
// Paris, -600 in Sydney, whatever the season. Taken at an instant of the current year without daylight
// saving.
int standardBiasMinutes();
// The standard bias of the zone `zone` in the year `year` (the same rule, for any zone).
int standardBiasMinutes(const QTimeZone& zone, int year);

// The current local date and time.
QDateTime now();

// While it lives, standardBiasMinutes() answers `minutes` (no value: the system zone again).
class ScopedBiasOverride {
public:
    explicit ScopedBiasOverride(std::optional<int> minutes);
    ~ScopedBiasOverride();
    ScopedBiasOverride(const ScopedBiasOverride&) = delete;
    ScopedBiasOverride& operator=(const ScopedBiasOverride&) = delete;

private:
    std::optional<int> previous_;
};

// While it lives, now() answers `moment` (no value: the system clock again).
class ScopedClockOverride {
public:
    explicit ScopedClockOverride(std::optional<QDateTime> moment);
    ~ScopedClockOverride();
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

private:
    std::optional<QDateTime> previous_;
};

} // namespace platform
