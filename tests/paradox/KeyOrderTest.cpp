#include "paradox/KeyOrder.h"
#include "paradox/RecordCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

using namespace paradox;

namespace {

// Rows with few distinct values, so that ties on the sort fields are common: a name in mixed case (some
// with accents), a money amount that may be NULL, a short number, and a blob field the sort must never touch.
struct Sample {
    TableSchema schema;
    std::vector<Row> rows;
};

Sample sample(const std::string& sortOrder)
{
    Sample s;
    s.schema.sortOrder = sortOrder;
    s.schema.fields = {{"Name", FieldType::Alpha, 8}, {"Amount", FieldType::Bcd, 2}, {"N", FieldType::Short, 0},
                       {"Note", FieldType::Memo, 10}};
    const char* names[] = {"smith", "Smith", "SMITH", "Ärger", "arger", "b", "", "_x"};
    const char* amounts[] = {"", "-3.5", "0", "12"};
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        Row row = emptyRow(s.schema);
        setField(s.schema, row, 0, Value::text(names[random() % 8]));
        if (const char* amount = amounts[random() % 4]; *amount)
            setField(s.schema, row, 1, Value::text(amount));
        setField(s.schema, row, 2, Value::integer(static_cast<int>(random() % 5) - 2));
        s.rows.push_back(std::move(row));
    }
    return s;
}

} // namespace

TEST(KeyOrder, SortsAsTheCodecComparesWithTiesByRowId)
{
    struct Case {
        std::string sortOrder;
        KeyOrder order;
    };
    const Case cases[] = {
        {"ascii", {{0}, false, false, {}}},
        {"ascii", {{0}, true, false, {2}}},
        {"ascii", {{0}, true, true, {2}}},
        {"ascii", {{0}, false, true, {}}},
        {"ascii", {{1, 0}, true, true, {2}}},
        {"ascii", {{2}, false, true, {1}}},
        {"intl", {{0}, false, false, {1}}},
        {"intl", {{0, 2}, true, false, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sortOrder + " on " + std::to_string(c.order.fields.front()) + (c.order.caseInsensitive ? " no case" : "") +
                     (c.order.descending ? " descending" : ""));
        const Sample s = sample(c.sortOrder);
        const RecordCodec codec(s.schema);
        std::vector<std::uint32_t> ids(s.rows.size());
        std::iota(ids.begin(), ids.end(), 0u);
        std::shuffle(ids.begin(), ids.end(), std::mt19937(3));
        sortRowIds(s.schema, c.order, [&](std::uint32_t id) -> const Row& { return s.rows[id]; }, ids);

        ASSERT_EQ(ids.size(), s.rows.size());
        std::vector<std::uint32_t> seen(ids);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "every row once";
        int ties = 0;
        for (std::size_t i = 1; i < ids.size(); ++i) {
            const Row& a = s.rows[ids[i - 1]];
            const Row& b = s.rows[ids[i]];
            int cmp = codec.compare(a, b, c.order.fields, c.order.caseInsensitive);
            if (c.order.descending)
                cmp = -cmp;
            if (cmp == 0)
                cmp = codec.compare(a, b, c.order.tieFields, false);
            ASSERT_LE(cmp, 0) << "rows " << ids[i - 1] << " and " << ids[i] << " out of order";
            if (cmp == 0) {
                ++ties;
                EXPECT_LT(ids[i - 1], ids[i]) << "equal rows follow their ids";
            }
        }
        EXPECT_GT(ties, 0) << "the sample meets the tie rule";

        // A key written only in part begins as the whole key does: a sort that compares eight bytes
        // first may write no more. Its head, read from the record where it can be, is the whole key's.
        const OrderKeyWriter writer(s.schema, c.order);
        for (const Row& row : s.rows) {
            std::string whole(writer.width(), '\0');
            writer.write(whole.data(), row.record.data());
            std::string scratch(writer.width(), '\0');
            ASSERT_EQ(writer.head(row.record.data(), scratch.data()), sortKeyHead(whole.data(), writer.width()));
            for (std::size_t bytes = 1; bytes <= writer.width(); ++bytes) {
                std::string part(writer.width(), '\xAA');
                writer.write(part.data(), row.record.data(), bytes);
                ASSERT_EQ(part.substr(0, bytes), whole.substr(0, bytes)) << bytes << " bytes";
            }
        }
    }
}

TEST(KeyOrder, ABlobFieldCannotBeASortField)
{
    const Sample s = sample("ascii");
    std::vector<std::uint32_t> ids{0, 1};
    EXPECT_THROW(sortRowIds(s.schema, KeyOrder{{3}, false, false, {}}, [&](std::uint32_t id) -> const Row& { return s.rows[id]; }, ids),
                 std::invalid_argument);
}

TEST(KeyOrder, SortKeysComeInByteOrderWithEqualKeysInTheirOwnOrderWhateverTheirWidth)
{
    std::mt19937 random(7);
    // Narrow keys (all in one head), keys that share their first eight bytes and differ after them, and
    // keys drawn from a few bytes only, so that heads and whole keys repeat.
    for (const std::size_t width : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{12}, std::size_t{40}})
        for (const int alphabet : {2, 256}) {
            const std::size_t count = 3000;
            std::string keys(width * count, '\0');
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const bool sharedHead = width > 8 && i % width < 8;
                keys[i] = static_cast<char>(sharedHead ? 0xF0 : 0x7E + static_cast<int>(random() % alphabet));
            }
            std::vector<std::uint32_t> expected(count);
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
                return std::memcmp(keys.data() + a * width, keys.data() + b * width, width) < 0;
            });
            EXPECT_EQ(orderOfSortKeys(keys, width, count), expected) << width << " bytes, " << alphabet << " values a byte";
            // The same order from keys written when asked for, none held, and only as far as asked: what
            // lies past that is rubbish.
            const auto keyAt = [&](std::size_t i, char* out, std::size_t bytes) {
                std::memset(out, static_cast<int>(random() % 256), width);
                std::memcpy(out, keys.data() + i * width, std::min(bytes, width));
            };
            EXPECT_EQ(orderOfKeysWritten(width, count, keyAt), expected) << width << " bytes, " << alphabet << " values a byte";
        }
    EXPECT_TRUE(orderOfSortKeys({}, 4, 0).empty());
    EXPECT_TRUE(orderOfKeysWritten(4, 0, [](std::size_t, char*, std::size_t) {}).empty());
}

TEST(KeyOrder, KeysWithoutCaseOrderAsTheCodecForEveryByteInEveryCodePage)
{
    // Raw bytes of every value, letters and their neighbours ('@', '[', '`', '{') most often, in a field
    // longer than eight bytes: runs of ASCII, runs broken by a byte past it, and the padding after them.
    const unsigned char common[] = {'a', 'z', 'A', 'Z', '@', '[', '`', '{', 'm', 'M', 0};
    std::mt19937 random(5);
    for (const int codepage : {437, 850, 1252}) {
        SCOPED_TRACE("code page " + std::to_string(codepage));
        TableSchema schema;
        schema.codepage = codepage;
        schema.fields = {{"Name", FieldType::Alpha, 19}, {"N", FieldType::Short, 0}};
        const RecordCodec codec(schema);
        const OrderKeyWriter writer(schema, KeyOrder{{0}, true, false, {1}});
        std::vector<std::string> records;
        for (int r = 0; r < 400; ++r) {
            Row row = emptyRow(schema);
            const std::size_t length = random() % 20;
            for (std::size_t i = 0; i < length; ++i)
                row.record[i] = static_cast<char>(random() % 3 ? common[random() % sizeof common] : random() % 256);
            setField(schema, row, 1, Value::integer(static_cast<int>(random() % 3)));
            records.push_back(row.record);
        }
        std::vector<std::string> keys;
        for (const std::string& record : records) {
            keys.emplace_back(writer.width(), '\0');
            writer.write(keys.back().data(), record.data());
        }
        for (std::size_t a = 0; a < records.size(); ++a)
            for (std::size_t b = 0; b < records.size(); ++b) {
                const int bytes = std::memcmp(keys[a].data(), keys[b].data(), writer.width());
                const int byName = codec.compareRecords(records[a].data(), records[b].data(), {0}, true);
                const int expected = byName != 0 ? byName : codec.compareRecords(records[a].data(), records[b].data(), {1}, false);
                ASSERT_EQ(bytes < 0 ? -1 : bytes > 0 ? 1 : 0, expected) << "records " << a << " and " << b;
            }
    }
}
