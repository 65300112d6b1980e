/*
 * Draws record keys from the data set's seeded stream, not entropy.
 */
#include "SampleKeys.h"

#include "pylune/units/RecordKeys.h"

namespace dataset {

QString sampleRecordKey(const QDate& madeOn, Random& random)
{
    return pylune::NewRecordKey(madeOn, random);
}

} // namespace dataset
