#pragma once
// Writes a population's contacts, their events and their phone and e-mail lookup rows into a data
// directory whose tables exist and are empty. Rows go in in key order, which keeps appending to large
// tables cheap.

#include "Population.h"

#include <QString>

namespace dataset {

struct PopulationCounts {
    int contacts = 0;
    int events = 0;
};

// Contacts 0 .. count-1 and everything that belongs to them.
PopulationCounts writePopulation(const QString& dataDir, const Population& population, int count);

} // namespace dataset
