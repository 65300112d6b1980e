#pragma once
// The made-up contacts and events of a data set, each a pure function of the seed and its number: contact
// 17 is the same in every data set of one seed, so the office and field sets made from one seed share their
// records, keys included. Nothing is held: a record is made again whenever it is asked for.

#include "Random.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>

namespace dataset {

inline constexpr const char* kOfficeUser = "DEM";
inline constexpr const char* kFieldUser = "FLD";

struct ContactSample {
    int index = 0;
    QString recno;
    QString db;
    QString firstName, lastName, dear, salut, honor, title, company;
    QString addr1, city, state, zip, country;
    QString category;
    QString memo;                          // empty for none
    std::array<QString, 3> phones;         // Phone1..Phone3, empty when unused
    std::array<QString, 3> phoneDescs;     // PhDesc1..PhDesc3
    std::array<QString, 2> emails;         // EMail1, EMail2
    QDate dateAdded;
    QTime timeAdded;
    QString whoAdded;
    QString who;                           // the user the contact belongs to
    QDate dateCall;                        // the last call, or none
    QString whoCall;
    int eventCount = 0;
};

struct EventSample {
    QString erecno;
    QString db;
    QString recno;                         // the contact's key
    QDate date;
    QTime time;
    QString type, where, summary, status;
    bool completed = false;
    QDate dateCompleted;
    QTime timeCompleted;
    QString memo;
    int duration = 0;                      // minutes
    QString who, whoAdded;
    QDate dateAdded;
    QTime timeAdded;
};

class Population {
public:
    Population(std::uint64_t seed, const QDate& today) : seed_(seed), today_(today) {}

    std::uint64_t seed() const { return seed_; }
    const QDate& today() const { return today_; }

    // Any index from 0; the first ones are the hand-written people of SampleNames.h.
    ContactSample contact(int index) const;
    // 0 <= number < contact.eventCount.
    EventSample event(const ContactSample& contact, int number) const;

private:
    std::uint64_t seed_;
    QDate today_;
};

// The forms the lookup tables hold for the numbers and addresses made here: the digits of a number (they
// are all ten digits long, so no other rule of the lookup rebuild applies) and the lower-cased address.
QString normalisedPhone(const QString& phone);
QString normalisedEmail(const QString& email);

inline constexpr const char* kAreaCode = "555";

} // namespace dataset
