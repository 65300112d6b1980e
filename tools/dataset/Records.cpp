/*
 * Turns samples into table records. Each writer looks its fields up by name once, and write then
 * walks them with one iterator in the same order: 35 fields for a contact, 27 for an event. The
 * name list and the write steps must therefore change together. An empty text or an invalid date
 * or time leaves the field empty instead of storing a value. The row functions make one lookup row
 * per used phone slot or e-mail address, and the append functions add each row to its table,
 * finding the fields by name every time.
 */
#include "Records.h"

namespace dataset {
namespace {

// The vector keeps the order of the names, which is the order write relies on.
std::vector<bde::Field> fieldsOf(bde::Table& table, std::initializer_list<const char*> names)
{
    std::vector<bde::Field> fields;
    for (const char* name : names)
        fields.push_back(table.field(QLatin1String(name)));
    return fields;
}

void setText(bde::Field& field, const QString& text)
{
    // An empty text leaves the field empty rather than setting it to an empty string.
    text.isEmpty() ? field.clear() : field.setString(text);
}

void setDate(bde::Field& field, const QDate& date)
{
    date.isValid() ? field.setDate(date) : field.clear();
}

void setTime(bde::Field& field, const QTime& time)
{
    time.isValid() ? field.setTime(time) : field.clear();
}

} // namespace

ContactWriter::ContactWriter(bde::Table& contacts)
    : fields_(fieldsOf(contacts, {"Recno",    "DB",        "FirstName", "LastName",   "Dear",        "Salut",
                                  "Honor",    "Title",     "Company",   "Addr1",      "City",        "State",
                                  "Zip",      "Country",   "Memo",      "MailAddr",   "Phone1",      "Phone2",
                                  "Phone3",   "PhDesc1",   "PhDesc2",   "PhDesc3",    "EMail1",      "EMail2",
                                  "User1",    "Category",  "DateAdded", "TimeAdded",  "WhoAdded",    "DateChanged",
                                  "TimeChanged", "WhoChanged", "Who",   "DateCall",   "WhoCall"}))
{
}

void ContactWriter::write(const ContactSample& c)
{
    auto f = fields_.begin();
    for (const QString* text : {&c.recno, &c.db, &c.firstName, &c.lastName, &c.dear, &c.salut, &c.honor, &c.title,
                                &c.company, &c.addr1, &c.city, &c.state, &c.zip, &c.country, &c.memo})
        setText(*f++, *text);
    // MailAddr joins the address parts, for example 14 Market Street, Springfield, IL 62701.
    setText(*f++, QStringLiteral("%1, %2, %3 %4").arg(c.addr1, c.city, c.state, c.zip));
    for (const QString& phone : c.phones)
        setText(*f++, phone);
    for (const QString& desc : c.phoneDescs)
        setText(*f++, desc);
    for (const QString& email : c.emails)
        setText(*f++, email);
    // User1 holds the index padded with zeros: contact 17 gives ACC-000017.
    setText(*f++, QStringLiteral("ACC-%1").arg(c.index, 6, 10, QLatin1Char('0')));
    setText(*f++, c.category);
    setDate(*f++, c.dateAdded);
    setTime(*f++, c.timeAdded);
    setText(*f++, c.whoAdded);
    // The changed date, time and user repeat the added ones, so a made record reads as never
    // changed.
    setDate(*f++, c.dateAdded);
    setTime(*f++, c.timeAdded);
    setText(*f++, c.whoAdded);
    setText(*f++, c.who);
    setDate(*f++, c.dateCall);
    setText(*f++, c.whoCall);
}

EventWriter::EventWriter(bde::Table& events)
    : fields_(fieldsOf(events, {"ERecno",       "DB",          "EventDate",   "EventTime",  "Recno",      "Type",
                                "Where",        "Summary",     "Status",      "Memo",       "WhoAdded",   "WhoChanged",
                                "Who",          "Completed",   "DateCompleted", "TimeCompleted", "WhoCompleted",
                                "DateAdded",    "TimeAdded",   "DateChanged", "TimeChanged", "Duration",  "Priority",
                                "Alarm",        "Qallday",     "Qpaid",       "Qtimeless"}))
{
}

void EventWriter::write(const EventSample& e)
{
    auto f = fields_.begin();
    setText(*f++, e.erecno);
    setText(*f++, e.db);
    setDate(*f++, e.date);
    setTime(*f++, e.time);
    // whoAdded is written to both the WhoAdded and the WhoChanged field.
    for (const QString* text : {&e.recno, &e.type, &e.where, &e.summary, &e.status, &e.memo, &e.whoAdded, &e.whoAdded,
                                &e.who})
        setText(*f++, *text);
    (f++)->setBoolean(e.completed);
    setDate(*f++, e.dateCompleted);
    setTime(*f++, e.timeCompleted);
    // WhoCompleted is filled only for a completed event.
    setText(*f++, e.completed ? e.who : QString());
    setDate(*f++, e.dateAdded);
    setTime(*f++, e.timeAdded);
    setDate(*f++, e.dateAdded);
    setTime(*f++, e.timeAdded);
    (f++)->setInteger(e.duration);
    // Priority is set to Normal, then the four flags Alarm, Qallday, Qpaid and Qtimeless are all
    // set false.
    setText(*f++, QStringLiteral("Normal"));
    for (int i = 0; i < 4; ++i)
        (f++)->setBoolean(false);
}

std::vector<PhoneRow> phoneRowsOf(const ContactSample& contact)
{
    std::vector<PhoneRow> rows;
    // Empty slots are skipped, and each row keeps the description of its own slot.
    for (std::size_t i = 0; i < contact.phones.size(); ++i)
        if (!contact.phones[i].isEmpty())
            rows.push_back({normalisedPhone(contact.phones[i]), contact.recno, contact.db, contact.phoneDescs[i]});
    return rows;
}

std::vector<EmailRow> emailRowsOf(const ContactSample& contact)
{
    std::vector<EmailRow> rows;
    for (const QString& email : contact.emails)
        if (!email.isEmpty())
            rows.push_back({normalisedEmail(email), contact.recno, contact.db});
    return rows;
}

void appendPhoneRow(bde::Table& phones, const PhoneRow& row)
{
    phones.append();
    // The number arrives already normalised by phoneRowsOf, so it matches the PhoneNum key.
    phones.field("PhoneNum").setString(row.number);
    phones.field("Recno").setString(row.recno);
    phones.field("DB").setString(row.db);
    phones.field("Desc").setString(row.desc);
    phones.post();
}

void appendEmailRow(bde::Table& emails, const EmailRow& row)
{
    emails.append();
    // The address arrives already trimmed and lower-cased by emailRowsOf.
    emails.field("Email").setString(row.address);
    emails.field("Recno").setString(row.recno);
    emails.field("DB").setString(row.db);
    emails.post();
}

} // namespace dataset
