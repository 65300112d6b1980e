#pragma once
// How a made-up contact or event becomes a record, and the lookup rows that go with a contact. The writers
// find their fields once, when made, since a data set may hold many thousands of records.

#include "Population.h"

#include "bde/Table.h"

#include <vector>

namespace dataset {

// Fills the current record of a contact table in insert or edit state.
class ContactWriter {
public:
    explicit ContactWriter(bde::Table& contacts);
    void write(const ContactSample& contact);

private:
    std::vector<bde::Field> fields_;
};

// Fills the current record of an event table in insert or edit state.
class EventWriter {
public:
    explicit EventWriter(bde::Table& events);
    void write(const EventSample& event);

private:
    std::vector<bde::Field> fields_;
};

struct PhoneRow {
    QString number;   // normalised: the key of phone.db
    QString recno;
    QString db;
    QString desc;
};
struct EmailRow {
    QString address;  // normalised: the key of email.db
    QString recno;
    QString db;
};
std::vector<PhoneRow> phoneRowsOf(const ContactSample& contact);
std::vector<EmailRow> emailRowsOf(const ContactSample& contact);
void appendPhoneRow(bde::Table& phones, const PhoneRow& row);
void appendEmailRow(bde::Table& emails, const EmailRow& row);

} // namespace dataset
