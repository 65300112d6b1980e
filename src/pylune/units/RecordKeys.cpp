#include "RecordKeys.h"

#include "platform/SettingsStore.h"

#include <cstdlib>
#include <random>

namespace pylune {
namespace {

std::mt19937_64& entropySeededEngine()
{
    // Seeded from the entropy source, never the clock: two runs on one day must not repeat keys.
    static std::mt19937_64 engine([] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }());
    return engine;
}

} // namespace

QString IntToBase25(long long value, int digits)
{
    unsigned long long rest = static_cast<unsigned long long>(std::llabs(value));
    QString text(digits, QChar('A'));
    for (int i = digits - 1; i >= 0 && rest > 0; --i) {
        text[i] = QChar('A' + static_cast<int>(rest % 25));
        rest /= 25;
    }
    return text;
}

QString NewRecordKey(const QDate& today)
{
    return NewRecordKey(today, entropySeededEngine());
}

QString ScramblePassword(const QString& password, const QString& key)
{
    QString result = password.left(200);
    if (key.isEmpty())
        return result;
    for (int i = 0; i < result.size(); ++i) {
        const int n = i + 1;  // counted from 1: character n meets key character (n mod 16) + 1
        const QChar k = key.at((n % 16) % key.size());
        result[i] = QChar(result.at(i).unicode() ^ k.unicode());
    }
    return result;
}

QString ScramblePassword(const QString& password)
{
    return ScramblePassword(password, platform::suite::passwordScrambleKey());
}

bool ScrambleKeyIsValid(const QString& key)
{
    return key.isEmpty() || key.size() == 16;
}

QString FormatPersonName(const QString& firstName, const QString& lastName, const QString& company)
{
    // Built in place: the replay labels each row it applies with a name.
    QString name;
    name.reserve(firstName.size() + lastName.size() + company.size() + 5);
    name += firstName;
    if (!lastName.isEmpty()) {
        if (!name.isEmpty())
            name += u' ';
        name += lastName;
    }
    if (!company.isEmpty()) {
        if (!name.isEmpty())
            name += QLatin1String(" of ");
        name += company;
    }
    return name;
}

} // namespace pylune
