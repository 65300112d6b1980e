#pragma once
// The contact manager's two lookup tables beside its contacts: phone.db (one row per normalised phone
// number) and email.db (one row per normalised e-mail address), each pointing back to its contact. When
// the replay adds a contact or changes one of its numbers or addresses, the contact's rows are rebuilt:
// deleted, then one row inserted per usable value of its eight phone (or e-mail) fields that no row holds
// yet. A value is listed once, under the first contact that got it. (A row that would be inserted again as
// it was stays where it is: the table ends the same, with fewer changes.)
//
// Both tables are opened afresh through alias KIRVO; a table missing from the data directory means that
// there is nothing to rebuild. Failures to open a table or to delete a row raise to the caller; a new row
// whose key is taken is dropped, any other failure to post it raises.

#include <QString>

namespace bde {
class Table;
}

namespace pylune {

// Digits only; 5 digits or fewer is no usable number (empty), exactly 7 get the area code (as given) in
// front, exactly 11 beginning with '1' lose that '1', any other length stays.
QString NormalizePhone(const QString& phone, const QString& areaCode);

struct LookupRebuildResult {
    bool tableMissing = false;  // the lookup table is not in the data directory: nothing was done
    int removed = 0;            // the contact's earlier rows
    int added = 0;
    int inUse = 0;              // values left out because a row holds them already
    int dropped = 0;            // new rows whose key was taken
};

// `contact` stands on the contact (its `recno`, `db`, "phone1".."phone8" and "PhDesc1".."PhDesc8").
// With `warn`, a value held by a contact that does not look like the same person is named in a warning
// box; the merge passes false and nothing is shown.
LookupRebuildResult RebuildPhoneIndex(const QString& areaCode, bde::Table& contact, bool warn);
// The same on email.db from "email1".."email8", each reduced to its lower-cased address; a field without
// '@' gives nothing.
LookupRebuildResult RebuildEmailIndex(bde::Table& contact, bool warn);

// Whether `normalized` is filed in the lookup table (open) already: looked up on its primary index. With
// `warn`, a holder other than the contact `contactKey` is checked against `contact`'s company and last
// name and, when they do not both occur in the holder's name, named in a warning box with `raw`.
bool PhoneInUse(bde::Table& phones, const QString& raw, const QString& normalized, const QString& contactKey,
                bool warn, bde::Table& contact);
bool EmailInUse(bde::Table& emails, const QString& raw, const QString& normalized, const QString& contactKey,
                bool warn, bde::Table& contact);

} // namespace pylune
