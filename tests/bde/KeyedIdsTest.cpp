#include "bde/KeyedIds.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

using bde::KeyedIds;
using bde::RowId;

// Seeded inserts, removals (one by one, and many at once by their ids) and re-inserts of keys that often
// share their hash's low bits (many probes), against a map: every key finds its id, a removed key finds
// none, and the table grows and shrinks through it all.
TEST(KeyedIds, FindsEveryIdByItsKeyThroughInsertsRemovalsAndGrowth)
{
    std::vector<std::string> keys;  // the key each id was given
    KeyedIds ids([&](RowId id) { return std::string_view(keys[id]); });
    std::map<std::string, RowId> model;
    std::mt19937 random(17);
    for (int step = 0; step < 20000; ++step) {
        const std::string key = "K" + std::to_string(random() % 3000);
        if (const auto it = model.find(key); it != model.end()) {
            if (random() % 2) {
                ids.erase(key);
                model.erase(it);
            }
        } else {
            const auto id = static_cast<RowId>(keys.size());
            keys.push_back(key);
            ids.insert(key, id);
            model[key] = id;
        }
        if (step % 4001 == 4000) {
            const auto dropped = [](RowId id) { return id % 3 == static_cast<RowId>(id / 1000 % 3); };
            ids.keepOnly([&](RowId id) { return !dropped(id); });
            std::erase_if(model, [&](const auto& entry) { return dropped(entry.second); });
        }
        ASSERT_EQ(ids.size(), model.size());
        if (step % 997 == 0 || step % 4001 == 4000)
            for (int k = 0; k < 3000; ++k) {
                const std::string probe = "K" + std::to_string(k);
                const auto found = ids.find(probe);
                const auto expected = model.find(probe);
                ASSERT_EQ(found.has_value(), expected != model.end()) << probe;
                if (found)
                    ASSERT_EQ(*found, expected->second) << probe;
            }
    }
    ids.erase("absent");
    ids.clear();
    EXPECT_EQ(ids.size(), 0u);
    EXPECT_FALSE(ids.find("K1").has_value());
}
