#pragma once
// The layouts of the contact manager's tables as this system creates them: one function per table, fields
// in their documented order with the key fields first, the secondary indexes by name with their fields and
// case rule. Rows travel by field position between field and office tables, so every data set of one
// test must be made from these same layouts.
//
// The "pyluneno" index is not part of any layout: the transfer and the merge add it for one operation.

#include "paradox/Schema.h"

#include <QString>
#include <vector>

namespace dataset::layouts {

paradox::TableSchema contact();    // key Recno; index LastFirst (DB, LastName, FirstName), case-sensitive
paradox::TableSchema event();      // key ERecno; index irecno (Recno, EventDate, EventTime), case-insensitive
paradox::TableSchema database();   // key DB
paradox::TableSchema actions();    // key (recno, pyluneno)
paradox::TableSchema steps();      // key (precno, pyluneno)
paradox::TableSchema plan();       // key precno
paradox::TableSchema holiday();    // key (name, pyluneno)
paradox::TableSchema messages();   // key mrecno
paradox::TableSchema phonemsg();   // key (DB, pyluneno)
paradox::TableSchema popup();      // key (DB, pyluneno)
paradox::TableSchema perm();       // key (DB, Who)
paradox::TableSchema filesdb();    // key (DB, pyluneno)
paradox::TableSchema userpref();   // key Who
paradox::TableSchema userdb();     // key (DB, Who)
paradox::TableSchema relate();     // key recno; indexes iRecno (C1Recno), iRecno2 (C2Recno), case-insensitive
paradox::TableSchema settings();   // unkeyed, one row
paradox::TableSchema phone();      // key PhoneNum; index iRecno (Recno), case-insensitive
paradox::TableSchema email();      // key Email; index iRecno (Recno), case-insensitive
paradox::TableSchema marks();      // key (Who, DB, Recno); index irecno (Recno), case-insensitive
paradox::TableSchema trashc();     // key recno
paradox::TableSchema trashe();     // key ERecno
paradox::TableSchema lastused();   // unkeyed
paradox::TableSchema emltemp();    // unkeyed
paradox::TableSchema datasch0();   // unkeyed
paradox::TableSchema select();     // key (FRecno, Shortname); unique index iShortname (Shortname), case-insensitive
paradox::TableSchema merge();      // the change rows; key (DateGMT, Time, Who)
paradox::TableSchema rollup();     // the layout of merge

// The layout of the live table of a table kind 0..14; throws std::out_of_range for any other number.
paradox::TableSchema ofKind(int kind);

struct TableLayout {
    QString fileName;              // as created in the data directory
    paradox::TableSchema (*schema)();
};

// Every table of a data directory, the change log included. rollup.db is not among them: the first merge
// makes it from merge.db's definitions.
const std::vector<TableLayout>& dataDirectoryTables();

} // namespace dataset::layouts
