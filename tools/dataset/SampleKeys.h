#pragma once
// Record keys for made-up records: pylune::NewRecordKey's keys, drawn from the data set's own stream rather
// than from the system's entropy, since a data set must be the same at every run of one seed. Fields keep
// as many letters as they hold: 21 for record keys, 22 for pyluneno.

#include "Random.h"

#include <QDate>
#include <QString>

namespace dataset {

inline constexpr int kRecordKeyLength = 21;
inline constexpr int kPylunenoLength = 22;

QString sampleRecordKey(const QDate& madeOn, Random& random);  // all 24 letters

} // namespace dataset
