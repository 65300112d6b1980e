#pragma once
// What the office and a field computer did to their copies of the data set lately, and the older change
// rows before it.
//
// The office (user DEM), between 14 and 2 days ago: moved contact 1 to another city, added to contact 2's
// memo, planned a meeting with contact 3 and put it on the plan, added a holiday, added a contact, deleted
// contact 4 with everything that hangs on it, and renamed an event of contact 5.
// The field computer (user FLD), between 3 days ago and yesterday: changed contact 6's first phone number,
// contact 7's title and contact 9's last call date, rewrote contact 8's memo, added a contact with an
// event, deleted an event of contact 10, took a phone message, and renamed an event of contact 11.
// An edit on a contact that the data set does not have (fewer contacts than its number) is left out.

#include "ChangeLog.h"
#include "Editor.h"
#include "Population.h"

#include <QString>
#include <vector>

namespace dataset {

void writeOfficeStory(Editor& editor, const Population& population, int contactCount, const QString& planKey);
void writeFieldStory(Editor& editor, const Population& population, int contactCount);

// `rows` change rows of `who`, spread evenly from 60 to 16 days ago, each telling of a change whose result
// the records still hold: a contact's or an event's field with the value it has, a contact's memo, a
// contact or an event added. Written straight into merge.db, which must be empty.
void writeBackgroundChanges(const QString& dataDir, const Population& population, int contactCount, int rows,
                            const QString& who);

} // namespace dataset
