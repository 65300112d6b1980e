/*
 * Makes each contact and event from its own generator, seeded from the data set's seed, a stream
 * number and the record's number, so a record never depends on the records made before it. contact
 * draws its dates, key, names, phones, e-mail addresses, memo and call in a fixed order. event
 * copies its contact's key, database and users and draws the rest from its own stream. The
 * hand-written people of SampleNames take the first indexes, with two phones and two events each.
 * The normalising functions give the forms that the phone and e-mail lookup rows are keyed on.
 */
#include "Population.h"

#include "SampleKeys.h"
#include "SampleNames.h"

namespace dataset {
namespace {

// These two values keep contact 3 and event number 3 of contact 0 on different generators.
// Changing either value changes every data set of a seed.
enum Stream : std::uint64_t { kContactStream = 1, kEventStream = 2 };

const std::array<const char*, 3> kPhoneDescriptions{"Business", "Mobile", "Home"};
const std::array<const char*, 6> kEventTypes{"CALL", "MEETING", "LETTER", "NOTE", "TO-DO", "QUOTE"};

// Letters and digits only, in ASCII: accents are dropped from their letters.
QString plainLower(const QString& text)
{
    QString plain;
    // Decomposition splits an accented letter into its base letter and a combining mark above
    // ASCII, and the test below drops the mark. Apostrophes, spaces and ampersands go too, so
    // Reyes & Sons Plumbing gives reyessonsplumbing.
    for (QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 128 && c.isLetterOrNumber())
            plain += c.toLower();
    return plain;
}

QString phoneNumber(int index, int slot)
{
    // Unique per contact and slot, so the phone lookup table (keyed on the number) holds every one.
    const long long n = static_cast<long long>(index) * 3 + slot;
    // For index 5, slot 1: n = 16, giving (555) 200-0016. For index 4000, slot 2: n = 12002,
    // giving (555) 201-2002.
    return QStringLiteral("(%1) %2-%3")
        .arg(QLatin1String(kAreaCode))
        .arg(200 + n / 10000, 3, 10, QLatin1Char('0'))
        .arg(n % 10000, 4, 10, QLatin1Char('0'));
}

// Consumes one draw from the stream, so moving a call changes every field drawn after it.
QTime officeHoursTime(Random& random)
{
    return QTime(8, 0).addSecs(60 * 15 * random.below(38));  // 08:00 .. 17:15 in quarter hours
}

} // namespace

ContactSample Population::contact(int index) const
{
    // Every draw below comes from this stream in order. Adding, removing or reordering a draw,
    // even a conditional one, changes all later fields for every seed.
    Random random(seed_, kContactStream, static_cast<std::uint64_t>(index));
    ContactSample c;
    c.index = index;
    // The contact is added 60 to 1500 days before today, and its key below is built from this
    // date.
    c.dateAdded = today_.addDays(-random.between(60, 1500));
    c.timeAdded = officeHoursTime(random);
    // sampleRecordKey gives 24 letters, and the contact key keeps the first kRecordKeyLength of
    // them, 21.
    c.recno = sampleRecordKey(c.dateAdded, random).left(kRecordKeyLength);

    // The first 12 indexes take the hand-written people, with exactly two events each. The
    // honorific, memo and call are still drawn for them.
    if (index < static_cast<int>(names::people.size())) {
        const names::Person& p = names::people[index];
        c.firstName = QString::fromUtf8(p.first);
        c.lastName = QString::fromUtf8(p.last);
        c.company = QString::fromUtf8(p.company);
        c.title = QString::fromUtf8(p.title);
        c.addr1 = QString::fromUtf8(p.street);
        c.city = QString::fromUtf8(p.city);
        c.state = QString::fromUtf8(p.state);
        c.zip = QString::fromUtf8(p.zip);
        c.db = QString::fromUtf8(p.database);
        c.category = QString::fromUtf8(p.categories);
        c.eventCount = 2;
    } else {
        c.firstName = QString::fromUtf8(random.pick(names::firstNames));
        c.lastName = QString::fromUtf8(random.pick(names::lastNames));
        c.company = QStringLiteral("%1 %2").arg(QString::fromUtf8(random.pick(names::companyWords)),
                                                QString::fromUtf8(random.pick(names::companyKinds)));
        c.title = QString::fromUtf8(random.pick(names::titles));
        c.addr1 = QStringLiteral("%1 %2").arg(random.between(1, 9999)).arg(QString::fromUtf8(random.pick(names::streets)));
        const names::Place& place = random.pick(names::places);
        c.city = QString::fromUtf8(place.city);
        c.state = QString::fromUtf8(place.state);
        c.zip = QString::fromUtf8(place.zip);
        // About 60 of every 100 drawn contacts go to MAIN, the rest to SALES.
        c.db = QString::fromUtf8(random.percent(60) ? names::kMainDatabase : names::kSalesDatabase);
        // Each letter from A to F joins with a 20 percent chance, in order, so the result may be
        // empty or, say, BE.
        for (char letter = 'A'; letter <= 'F'; ++letter)
            if (random.percent(20))
                c.category += QLatin1Char(letter);
        // Gives 0 to 3 events.
        c.eventCount = random.below(4);
    }
    c.country = QStringLiteral("USA");
    c.dear = c.firstName;
    c.honor = random.percent(50) ? QStringLiteral("Mr.") : QStringLiteral("Ms.");
    c.salut = c.honor + QLatin1Char(' ') + c.lastName;

    // Slots fill from 0, so unused slots are always the trailing ones and stay empty. Each
    // description follows its slot: Business, Mobile, Home.
    const int phones = index < static_cast<int>(names::people.size()) ? 2 : random.between(1, 3);
    for (int i = 0; i < phones; ++i) {
        c.phones[i] = phoneNumber(index, i);
        c.phoneDescs[i] = QString::fromUtf8(kPhoneDescriptions[i]);
    }
    // Numbered beyond the hand-written people, so that two contacts of one name keep apart addresses.
    const QString local = plainLower(c.firstName) + QLatin1Char('.') + plainLower(c.lastName) +
                          (index < static_cast<int>(names::people.size()) ? QString() : QString::number(index));
    c.emails[0] = local + QLatin1Char('@') + plainLower(c.company) + QStringLiteral(".com");
    // About 30 percent of contacts get a second address on a separate domain. Otherwise EMail2
    // stays empty and yields no lookup row.
    if (random.percent(30))
        c.emails[1] = local + QStringLiteral("@mail.example");

    // A second memo line is joined to the first with CR LF.
    if (random.percent(60)) {
        c.memo = QString::fromUtf8(random.pick(names::memoLines));
        if (random.percent(50))
            c.memo += QStringLiteral("\r\n") + QString::fromUtf8(random.pick(names::memoLines));
    }
    c.whoAdded = QLatin1String(kOfficeUser);
    c.who = QLatin1String(kOfficeUser);
    // Without a call, dateCall stays an invalid date and whoCall stays empty, and the writer
    // leaves both fields empty.
    if (random.percent(50)) {
        c.dateCall = today_.addDays(-random.between(1, 50));
        c.whoCall = QLatin1String(kOfficeUser);
    }
    return c;
}

EventSample Population::event(const ContactSample& contact, int number) const
{
    // Contact 17, event 2 gives 17 * 256 + 2 = 4354. The shift keeps ids apart while number stays
    // below 256.
    Random random(seed_, kEventStream, (static_cast<std::uint64_t>(contact.index) << 8) | static_cast<unsigned>(number));
    EventSample e;
    e.db = contact.db;
    e.recno = contact.recno;
    e.type = QString::fromUtf8(random.pick(kEventTypes));
    // Only the last event can be planned. Because && skips percent(40) for the others, the earlier
    // events draw one value fewer.
    const bool planned = number == contact.eventCount - 1 && random.percent(40);
    if (planned) {
        // A planned event lies 1 to 30 days ahead, was added 1 to 20 days ago, and stays
        // uncompleted.
        e.date = today_.addDays(random.between(1, 30));
        e.dateAdded = today_.addDays(-random.between(1, 20));
    } else {
        // With dateAdded 100 days back, span is 100 and the offset is 0 to 99, so the event falls
        // between the contact's adding and yesterday. max keeps the range valid for a contact
        // added today.
        const int span = static_cast<int>(contact.dateAdded.daysTo(today_));
        e.date = contact.dateAdded.addDays(random.between(0, std::max(0, span - 1)));
        e.dateAdded = e.date;
        e.completed = true;
        e.dateCompleted = e.date;
    }
    e.time = officeHoursTime(random);
    e.timeAdded = e.time;
    // A completed event ends 30 minutes after it started.
    if (e.completed)
        e.timeCompleted = e.time.addSecs(60 * 30);
    // The key is built from the day the event was added and cut to 21 letters, like the contact
    // key.
    e.erecno = sampleRecordKey(e.dateAdded, random).left(kRecordKeyLength);
    e.summary = QString::fromUtf8(random.pick(names::eventSummaries));
    e.where = QString::fromUtf8(random.pick(names::eventPlaces));
    // Only calls and letters carry a status. Other types leave it empty, and the writer leaves the
    // field empty.
    if (e.type == QLatin1String("CALL"))
        e.status = e.completed ? QStringLiteral("S") : QStringLiteral("H");
    else if (e.type == QLatin1String("LETTER"))
        e.status = e.completed ? QStringLiteral("T") : QStringLiteral("H");
    // Gives 15 to 120 minutes in quarter hours.
    e.duration = 15 * random.between(1, 8);
    if (random.percent(25))
        e.memo = QString::fromUtf8(random.pick(names::memoLines));
    e.who = contact.who;
    e.whoAdded = contact.whoAdded;
    return e;
}

QString normalisedPhone(const QString& phone)
{
    // Keeps digits only: (555) 200-0016 becomes 5552000016.
    QString digits;
    for (QChar c : phone)
        if (c.isDigit())
            digits += c;
    return digits;
}

QString normalisedEmail(const QString& email)
{
    // Trims surrounding spaces and lower-cases the letters; nothing else changes.
    return email.trimmed().toLower();
}

} // namespace dataset
