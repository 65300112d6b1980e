#include "platform/TimeZone.h"

#include "QtPrinters.h"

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
