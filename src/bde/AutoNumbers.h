#pragma once
// The numbers a new row takes: each autoincrement field the row leaves NULL gets the table's next number,
// and a number the row brings moves the table's counter past it. A row that the table then refuses gives
// both back (undo()), so that a refusal leaves the row as it came and the counter as it was.

#include "paradox/RecordCodec.h"
#include "paradox/Schema.h"

#include <cstdint>
#include <vector>

namespace bde {

class AutoNumbers {
public:
    AutoNumbers(const paradox::RecordCodec& codec, paradox::TableSchema& schema, paradox::Row& row);
    void undo();

private:
    const paradox::RecordCodec& codec_;
    paradox::TableSchema& schema_;
    paradox::Row& row_;
    std::uint32_t counterBefore_;
    std::vector<int> numbered_;  // the fields given a number here
};

} // namespace bde
