/*
 * Holds the fixed lists a data set is drawn from: twelve hand-written people for the first
 * contacts, and word, name and place lists for the rest. Population picks from these lists by
 * index through Random::pick. Changing any list's length or order therefore changes every contact
 * and event made from a given seed. Each array's size must match its extern declaration in
 * SampleNames.h.
 */
#include "SampleNames.h"

namespace dataset::names {

// Each entry gives first name, last name, company, title, street, city, state, zip, database and
// category letters. One first name is written as escaped UTF-8 bytes, and one last name holds an
// apostrophe; plainLower drops both kinds of character from e-mail addresses.
const std::array<Person, 12> people{{
    {"Margaret", "Ellison", "Ellison Hardware", "Owner", "14 Market Street", "Springfield", "IL", "62701", "MAIN", "AC"},
    {"Thomas", "Reyes", "Reyes & Sons Plumbing", "Manager", "820 Congress Avenue", "Austin", "TX", "78701", "MAIN", "A"},
    {"Priya", "Natarajan", "Bluepeak Software", "CTO", "1200 Pine Street", "Seattle", "WA", "98101", "SALES", "B"},
    {"Daniel", "O'Connor", "Harbor Logistics", "Dispatcher", "3 Atlantic Wharf", "Boston", "MA", "02110", "SALES", "AB"},
    {"Sofia", "Lindqvist", "Nordic Designs", "Designer", "77 Hennepin Avenue", "Minneapolis", "MN", "55401", "MAIN", "D"},
    {"James", "Whitaker", "Whitaker Insurance", "Agent", "1600 Glenarm Place", "Denver", "CO", "80202", "SALES", "C"},
    {"Aisha", "Bello", "Bello Catering", "Chef", "45 Peachtree Street", "Atlanta", "GA", "30303", "MAIN", "B"},
    {"Robert", "Chen", "Greenfield Farms", "Buyer", "2300 Tulare Street", "Fresno", "CA", "93721", "SALES", "D"},
    {"\xc3\x89lodie", "Marchand", "Marchand Imports", "Importer", "612 Royal Street", "New Orleans", "LA", "70112", "MAIN", "AE"},
    {"William", "Grant", "Grant Roofing", "Estimator", "90 High Street", "Columbus", "OH", "43215", "SALES", "A"},
    {"Hannah", "Kowalski", "Lakeside Dental", "Office Manager", "700 Water Street", "Milwaukee", "WI", "53202", "MAIN", "C"},
    {"Marcus", "Delgado", "Sunrise Realty", "Broker", "2 Central Avenue", "Phoenix", "AZ", "85004", "SALES", "E"},
}};

// 32 first and 32 last names give 1024 pairs, so drawn contacts repeat names. The index in their
// e-mail addresses keeps those addresses apart.
const std::array<const char*, 32> firstNames{
    "Alice", "Brian", "Carla", "David", "Emma", "Frank", "Grace", "Henry", "Irene", "Jack", "Karen",
    "Louis", "Maria", "Nathan", "Olivia", "Peter", "Quinn", "Rachel", "Samuel", "Teresa", "Victor", "Wendy",
    "Xavier", "Yvonne", "Zachary", "Angela", "Bernard", "Chloe", "Dennis", "Eleanor", "Felix", "Gloria"};

const std::array<const char*, 32> lastNames{
    "Anderson", "Baker", "Carter", "Dawson", "Evans", "Fischer", "Garcia", "Hughes", "Ingram", "Jensen", "Keller",
    "Lambert", "Morgan", "Nolan", "Ortiz", "Parker", "Quintero", "Russo", "Schmidt", "Turner", "Underwood",
    "Vargas", "Walsh", "Young", "Zimmerman", "Brooks", "Coleman", "Duarte", "Foster", "Gallagher", "Holt", "Ivanova"};

// A company name is one word plus one kind, giving 16 times 8 = 128 names. The e-mail domain is
// built from it.
const std::array<const char*, 16> companyWords{
    "Summit", "Riverside", "Maple", "Pioneer", "Granite", "Harbor", "Meadow", "Beacon",
    "Cedar", "Northgate", "Silverline", "Keystone", "Prairie", "Coastal", "Redwood", "Lakeview"};

const std::array<const char*, 8> companyKinds{
    "Supply", "Consulting", "Builders", "Foods", "Medical", "Logistics", "Printing", "Motors"};

const std::array<const char*, 12> titles{
    "Owner", "President", "Sales Manager", "Buyer", "Office Manager", "Accountant",
    "Engineer", "Director", "Partner", "Purchasing Agent", "Consultant", "Administrator"};

// Each street is drawn with a house number from 1 to 9999.
const std::array<const char*, 12> streets{
    "Oak Street", "Main Street", "Elm Avenue", "Park Road", "Lake Drive", "Hill Street",
    "Mill Lane", "Church Street", "Bridge Road", "Station Avenue", "Orchard Way", "River Road"};

// City, state and zip are drawn together, so a drawn address stays consistent.
const std::array<Place, 12> places{{
    {"Portland", "OR", "97204"}, {"Omaha", "NE", "68102"},     {"Tulsa", "OK", "74103"},
    {"Raleigh", "NC", "27601"},  {"Boise", "ID", "83702"},     {"Madison", "WI", "53703"},
    {"Tucson", "AZ", "85701"},   {"Richmond", "VA", "23219"},  {"Spokane", "WA", "99201"},
    {"Lincoln", "NE", "68508"},  {"Savannah", "GA", "31401"},  {"Dayton", "OH", "45402"},
}};

// Picked for contact and event memos. One line carries double quotes, so quote characters reach
// the Memo fields.
const std::array<const char*, 8> memoLines{
    "Met at the regional trade show.",
    "Prefers calls in the morning.",
    "Asked for the new price list.",
    "Referred by a long-standing customer.",
    "Wants a quote before the end of the quarter.",
    "Send the catalogue by mail, not e-mail.",
    "Decision maker is the \"purchasing committee\".",
    "Follow up after the holidays.",
};

// A summary and a place are each drawn once per event.
const std::array<const char*, 10> eventSummaries{
    "Introductory call", "Sent price list", "Quarterly review", "Product demonstration", "Follow-up call",
    "Contract renewal", "Site visit", "Thank-you letter", "Quote for spring order", "Left a message"};

const std::array<const char*, 6> eventPlaces{"Office", "Customer site", "Phone", "Trade show", "Lunch", "Video call"};

// Each database has six category names, as many as the letters A to F that drawn contacts take as
// categories.
const std::array<const char*, 6> mainCategories{"Customer", "Supplier", "Partner", "Press", "Family", "Friend"};
const std::array<const char*, 6> salesCategories{"Lead", "Qualified", "Proposal", "Negotiation", "Won", "Lost"};

} // namespace dataset::names
