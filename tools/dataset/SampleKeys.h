#pragma once
// Record keys for made-up records. They have the shape of the keys that pylune::NewRecordKey makes (the day
// number since 2000-01-01, then five groups 0..99998, four base-25 letters each), drawn from the data set's
// own generator: NewRecordKey draws from the system's entropy, and a data set must be the same at every
// run of one seed. Fields keep as many letters as they hold: 21 for record keys, 22 for pyluneno.

#include "Random.h"

#include <QDate>
#include <QString>

namespace dataset {

inline constexpr int kRecordKeyLength = 21;
inline constexpr int kPylunenoLength = 22;

QString sampleRecordKey(const QDate& madeOn, Random& random);  // all 24 letters

} // namespace dataset
