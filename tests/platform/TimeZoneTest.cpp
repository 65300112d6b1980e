#include "platform/TimeZone.h"

#include "QtPrinters.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace platform;

TEST(TimeZone, StandardBiasIgnoresDaylightSavingInBothHemispheres)
{
    struct Case { const char* zone; int bias; };
    const Case cases[] = {
        {"UTC", 0},
        {"America/New_York", 300},
        {"Europe/Paris", -60},
        {"Australia/Sydney", -600},   // daylight saving in January
        {"Asia/Kolkata", -330},
        {"America/St_Johns", 210},
        {"Pacific/Chatham", -765},
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        for (int year : {2000, 2024})
            EXPECT_EQ(standardBiasMinutes(zone, year), c.bias) << c.zone << " " << year;
    }
}

TEST(TimeZone, TheOverrideReplacesTheSystemZoneWhileItLives)
{
    const int system = standardBiasMinutes();
    EXPECT_EQ(system, standardBiasMinutes(QTimeZone::systemTimeZone(), QDate::currentDate().year()));
    {
        ScopedBiasOverride outer(300);
        EXPECT_EQ(standardBiasMinutes(), 300);
        {
            ScopedBiasOverride inner(-600);
            EXPECT_EQ(standardBiasMinutes(), -600);
        }
        EXPECT_EQ(standardBiasMinutes(), 300);
        ScopedBiasOverride cleared(std::nullopt);
        EXPECT_EQ(standardBiasMinutes(), system);
    }
    EXPECT_EQ(standardBiasMinutes(), system);
}

TEST(TimeZone, TheClockCanBeFixed)
{
    const QDateTime fixed(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        ScopedClockOverride clock(fixed);
        EXPECT_EQ(now(), fixed);
    }
    EXPECT_LE(qAbs(now().secsTo(QDateTime::currentDateTime())), 5);
}

// The bias is the standard one of the clock's year, fixed or not: a zone whose standard time moved
// between the years gives each year its own, and the system's clock is asked again once a fixed one goes.
TEST(TimeZone, TheBiasIsTheOneOfTheClocksYearFixedOrNot)
{
    const QByteArray before = qgetenv("TZ");
    const auto restore = [&] {
        before.isNull() ? qunsetenv("TZ") : qputenv("TZ", before);
        ScopedClockOverride elsewhere(QDateTime(QDate(2000, 6, 1), QTime(12, 0)));
        standardBiasMinutes();  // the year asked for last is another one: the next call reads the zone again
    };
    qputenv("TZ", "Europe/Moscow");  // standard time UTC+4 from 2011 to 2014, UTC+3 before and after
    if (QTimeZone::systemTimeZoneId() != "Europe/Moscow") {
        restore();
        GTEST_SKIP() << "the system zone cannot be chosen here";
    }
    {
        ScopedClockOverride clock(QDateTime(QDate(2012, 6, 1), QTime(12, 0)));
        EXPECT_EQ(standardBiasMinutes(), -240);
        ScopedClockOverride later(QDateTime(QDate(2016, 6, 1), QTime(12, 0)));
        EXPECT_EQ(standardBiasMinutes(), -180);
    }
    {
        ScopedClockOverride clock(QDateTime(QDate(2012, 6, 1), QTime(12, 0)));
        EXPECT_EQ(standardBiasMinutes(), -240);
    }
    EXPECT_EQ(standardBiasMinutes(), standardBiasMinutes(QTimeZone::systemTimeZone(), QDate::currentDate().year()))
        << "the system's clock once the fixed one goes";
    EXPECT_EQ(standardBiasMinutes(), -180);
    restore();
    EXPECT_EQ(standardBiasMinutes(), standardBiasMinutes(QTimeZone::systemTimeZone(), QDate::currentDate().year()));
}
