#pragma once
// The tables of few rows that every data set holds beside its contacts: the two databases and their
// categories, the users (the office's DEM with the password "demo", the field's FLD with "field", both
// stored in clear) with their per-database rows, the settings row, a plan with its steps and actions,
// holidays, a message, a phone message, pop-up lists, a form, a mark, a last-used contact, a saved
// filter, relations between contacts, and one row per database in the tables a rename walks.

#include "Population.h"

#include <QString>

namespace dataset {

inline constexpr const char* kOfficePassword = "demo";
inline constexpr const char* kFieldPassword = "field";
inline constexpr const char* kFormFile = "welcome.frm";

struct DirectoryKeys {
    QString plan;   // the key of the one plan
};

// `contactCount` tells which contacts exist to be marked, acted on and related. The form folder named by
// the settings row is `dataDir`/forms; it is made, with one form file in it.
DirectoryKeys writeDirectoryTables(const QString& dataDir, const Population& population, int contactCount);

} // namespace dataset
