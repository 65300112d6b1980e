#include "SampleKeys.h"

#include "pylune/units/RecordKeys.h"

namespace dataset {

QString sampleRecordKey(const QDate& madeOn, Random& random)
{
    QString key = pylune::IntToBase25(QDate(2000, 1, 1).daysTo(madeOn), 4);
    for (int group = 0; group < 5; ++group)
        key += pylune::IntToBase25(random.below(99999), 4);
    return key;
}

} // namespace dataset
