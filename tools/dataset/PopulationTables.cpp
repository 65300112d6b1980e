/*
 * Writes the contacts in key order, collecting their phone and e-mail rows and a reference to each
 * event along the way. Then it writes the events, phones and e-mails, each sorted by its own
 * table's key. Contacts and events are each made twice, once for their keys and once to be
 * written, so only keys and lookup rows are held. Each table is closed before the next one is
 * opened.
 */
#include "PopulationTables.h"

#include "Records.h"
#include "TableRows.h"

#include <algorithm>
#include <vector>

namespace dataset {
namespace {

// Holds enough to remake one event: its key to sort on, plus the contact and event numbers.
struct EventRef {
    QString key;
    int contact;
    int number;
};

} // namespace

PopulationCounts writePopulation(const QString& dataDir, const Population& population, int count)
{
    std::vector<std::pair<QString, int>> contactKeys;
    contactKeys.reserve(count);
    // The pairs sort by key and, on an equal key, by index.
    for (int i = 0; i < count; ++i)
        contactKeys.emplace_back(population.contact(i).recno, i);
    std::sort(contactKeys.begin(), contactKeys.end());

    std::vector<PhoneRow> phones;
    std::vector<EmailRow> emails;
    std::vector<EventRef> events;
    {
        DataTable contacts(dataDir, QStringLiteral("contact.db"));
        ContactWriter writer(*contacts);
        for (const auto& [key, index] : contactKeys) {
            const ContactSample c = population.contact(index);
            contacts->append();
            writer.write(c);
            contacts->post();
            for (PhoneRow& row : phoneRowsOf(c))
                phones.push_back(std::move(row));
            for (EmailRow& row : emailRowsOf(c))
                emails.push_back(std::move(row));
            for (int j = 0; j < c.eventCount; ++j)
                events.push_back({population.event(c, j).erecno, index, j});
        }
        contacts.close();
    }

    std::sort(events.begin(), events.end(), [](const EventRef& a, const EventRef& b) { return a.key < b.key; });
    {
        DataTable table(dataDir, QStringLiteral("event.db"));
        EventWriter writer(*table);
        for (const EventRef& ref : events) {
            table->append();
            // The contact is made again because the event takes its key, database, dates and users
            // from it.
            writer.write(population.event(population.contact(ref.contact), ref.number));
            table->post();
        }
        table.close();
    }

    std::sort(phones.begin(), phones.end(), [](const PhoneRow& a, const PhoneRow& b) { return a.number < b.number; });
    {
        DataTable table(dataDir, QStringLiteral("phone.db"));
        for (const PhoneRow& row : phones)
            appendPhoneRow(*table, row);
        table.close();
    }

    std::sort(emails.begin(), emails.end(), [](const EmailRow& a, const EmailRow& b) { return a.address < b.address; });
    {
        DataTable table(dataDir, QStringLiteral("email.db"));
        for (const EmailRow& row : emails)
            appendEmailRow(*table, row);
        table.close();
    }
    // The contact count is the requested count. The event count is the sum of every contact's
    // eventCount.
    return {count, static_cast<int>(events.size())};
}

} // namespace dataset
