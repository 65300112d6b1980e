#pragma once
// Change rows as the contact manager appends them to merge.db: the moment in GMT, the user, the changed
// record's table kind and key (cut to the 22 letters the row holds), its database for the kinds that carry
// one, the action, and for field changes the field's name and new value.

#include "bde/Table.h"
#include "pylune/units/ChangeLog.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace dataset {

// The action codes are pylune's own; the name stays here for the code that writes dataset::ChangeAction.
using pylune::ChangeAction;

struct ChangeRecord {
    QDate dateGMT;
    QTime timeGMT;
    QString who;
    int kind = 0;              // the table kind of the changed record
    pylune::ChangeAction action = pylune::ChangeAction::ChangeField;
    QString key;               // the record's whole key
    QString db;                // its database; dropped for the kinds that carry none (pylune::ChangeRowHasDB)
    QString fieldName;
    QString value;             // the new value: a field's text (see changeValueText), or a memo's text
};

inline constexpr int kChangeKeyLength = 22;

// A field's new value as a change row carries it: a date as its serial day number (day 0 is 1899-12-30),
// a time as the fraction of a day, anything else as its text.
QString changeValueText(const QVariant& value);

// Appends change rows to an open merge.db handle, in the manner of the contact manager: a value longer
// than 255 characters and every memo text go to `Memo`, others to `To`; `Source` stays empty. A row whose
// moment and user are taken already is moved on by a millisecond until it fits, as the contact manager's
// retry with a fresh time does.
class ChangeLogWriter {
public:
    explicit ChangeLogWriter(bde::Table& mergeTable);
    // The row as written (its time may have moved on).
    ChangeRecord append(ChangeRecord change);

private:
    bde::Table& table_;
    bde::Field dateGMT_, time_, who_, fieldName_, to_, db_, memo_, recno_, database_, action_;
};

} // namespace dataset
