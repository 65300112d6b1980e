#pragma once
// The made-up people, places and words that fill a data set.

#include <QLatin1String>
#include <QString>
#include <array>

namespace dataset::names {

struct Person {
    const char* first;
    const char* last;
    const char* company;
    const char* title;
    const char* street;
    const char* city;
    const char* state;
    const char* zip;
    const char* database;
    const char* categories;  // one character per category of the contact's database
};

// The first contacts of every data set, written by hand; later ones are drawn from the lists below.
// Some of them carry a character outside ASCII or an apostrophe on purpose.
extern const std::array<Person, 12> people;

extern const std::array<const char*, 32> firstNames;
extern const std::array<const char*, 32> lastNames;
extern const std::array<const char*, 16> companyWords;
extern const std::array<const char*, 8> companyKinds;
extern const std::array<const char*, 12> titles;
extern const std::array<const char*, 12> streets;
struct Place {
    const char* city;
    const char* state;
    const char* zip;
};
extern const std::array<Place, 12> places;
extern const std::array<const char*, 8> memoLines;
extern const std::array<const char*, 10> eventSummaries;
extern const std::array<const char*, 6> eventPlaces;

// The two databases of every data set and the names of their categories.
inline constexpr const char* kMainDatabase = "MAIN";
inline constexpr const char* kSalesDatabase = "SALES";
extern const std::array<const char*, 6> mainCategories;
extern const std::array<const char*, 6> salesCategories;

} // namespace dataset::names
