#pragma once
// Whether two table layouts have the same fields, in order: names, types and sizes. A failure names the
// first field that differs.

#include "paradox/Schema.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline std::string describeField(const paradox::FieldDef& field)
{
    std::string text = field.name + ' ' + paradox::typeLetter(field.type);
    if (field.size != 0)
        text += std::to_string(field.size);
    return text;
}

inline ::testing::AssertionResult SameFields(const paradox::TableSchema& actual, const paradox::TableSchema& expected)
{
    if (actual.fields.size() != expected.fields.size())
        return ::testing::AssertionFailure() << actual.fields.size() << " fields, expected " << expected.fields.size();
    for (std::size_t i = 0; i < expected.fields.size(); ++i) {
        const paradox::FieldDef& a = actual.fields[i];
        const paradox::FieldDef& e = expected.fields[i];
        if (a.name != e.name || a.type != e.type || a.size != e.size)
            return ::testing::AssertionFailure()
                << "field " << i + 1 << " is " << describeField(a) << ", expected " << describeField(e);
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
