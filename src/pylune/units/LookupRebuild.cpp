#include "LookupRebuild.h"

#include "ContactHelpers.h"

#include "bde/Errors.h"
#include "bde/Table.h"
#include "shared/Edition.h"
#include "shared/Globals.h"
#include "shared/Utility.h"

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace pylune {
namespace {

using shared::kAlias;
constexpr int kValueFields = 8;

// The names of a contact's numbered fields, "phone1" to "phone8".
using NumberedFields = std::array<QString, kValueFields>;

NumberedFields numberedFields(const char* prefix)
{
    NumberedFields names;
    for (int i = 0; i < kValueFields; ++i)
        names[std::size_t(i)] = QLatin1String(prefix) + QString::number(i + 1);
    return names;
}

// What differs between the two lookup tables.
struct LookupKind {
    const char* table;
    const char* valueField;       // the lookup table's key: the normalised value
    // The contact's fields, and those copied into `Desc` (or none): named once, as each changed contact
    // reads them all.
    const NumberedFields* contactFields;
    const NumberedFields* descriptionFields;
    std::function<QString(const QString&)> normalize;  // empty: no usable value
    const char* inUseWarning;     // %1 the raw text, %2 the holder's name, %3 its database
    int valueFields = kValueFields;  // how many of the numbered fields are read
};

bool valueInUse(bde::Table& lookup, const QString& raw, const QString& normalized, const QString& contactKey,
                bool warn, bde::Table& contact, const char* warning)
{
    lookup.setIndexName(QString());
    if (!lookup.findKey({normalized}))
        return false;
    if (!warn)
        return true;
    const QString holder = lookup.field("Recno").asString();
    if (holder == contactKey)
        return true;
    const QString name = ContactDisplayName(holder);
    const QString db = ContactDatabaseName(holder);
    const QString company = contact.field("company").asString();
    const QString lastName = contact.field("lastname").asString();
    if (!company.isEmpty() && name.contains(company) && !lastName.isEmpty() && name.contains(lastName))
        return true;  // the same person filed under another contact: not worth a word
    shared::WarningBox(QString::fromLatin1(warning).arg(raw, name, db));
    return true;
}

// A row of a lookup table, besides its value.
struct LookupRow {
    QString recno, db, description;
    bool operator==(const LookupRow&) const = default;
};

// The contact's rows are rebuilt: deleted, then one inserted per usable value that no row holds. The rows
// that would be inserted again as they were are left in place instead, so that a change of one number
// does not delete and insert all of them; the table ends the same.
LookupRebuildResult rebuild(const LookupKind& kind, bde::Table& contact, bool warn)
{
    LookupRebuildResult result;
    bde::Table lookup(kAlias, kind.table);
    if (!lookup.exists()) {
        result.tableMissing = true;
        return result;
    }
    const QString key = contact.field("recno").asString();
    if (key.isEmpty())
        return result;  // no contact: an empty key would match every row filed without one
    const QString db = contact.field("db").asString();

    // The rows the values would get, in the fields' order; the first of a value is the one inserted.
    struct Wanted {
        QString raw, value;
        LookupRow row;
    };
    std::vector<Wanted> wanted;
    std::map<QString, LookupRow> firstRowOf;
    for (std::size_t i = 0; i < std::size_t(kind.valueFields); ++i) {
        const QString raw = contact.field((*kind.contactFields)[i]).asString();
        const QString value = kind.normalize(raw);
        if (shared::IsBlank(value))
            continue;
        const QString description =
            kind.descriptionFields ? contact.field((*kind.descriptionFields)[i]).asString() : QString();
        wanted.push_back({raw, value, LookupRow{key, db, description}});
        firstRowOf.try_emplace(value, wanted.back().row);
    }

    // The contact's rows go, but for those that would come back as they are.
    lookup.setIndexName(QStringLiteral("iRecno"));
    lookup.open();
    lookup.setRange({key}, {key});
    std::set<QString> had, kept;
    for (lookup.first(); !lookup.eof();) {
        const QString value = lookup.field(kind.valueField).asString();
        had.insert(value);
        const LookupRow row{lookup.field("Recno").asString(), lookup.field("DB").asString(),
                            kind.descriptionFields ? lookup.field("Desc").asString() : QString()};
        if (const auto first = firstRowOf.find(value); first != firstRowOf.end() && first->second == row) {
            kept.insert(value);
            lookup.next();
        } else {
            lookup.deleteRecord();
        }
    }
    lookup.cancelRange();
    result.removed = int(had.size());

    // A value the contact had is free once its rows are gone: it is not looked up.
    std::set<QString> placed;
    for (const Wanted& w : wanted) {
        if (placed.count(w.value) > 0
            || (had.count(w.value) == 0 && valueInUse(lookup, w.raw, w.value, key, warn, contact, kind.inUseWarning))) {
            ++result.inUse;
            continue;
        }
        placed.insert(w.value);
        if (kept.count(w.value) > 0) {
            ++result.added;
            continue;
        }
        try {
            lookup.insert();
            lookup.field("Recno").setString(w.row.recno);
            lookup.field(kind.valueField).setString(w.value);
            lookup.field("DB").setString(w.row.db);
            if (kind.descriptionFields)
                lookup.field("Desc").setString(w.row.description);
            lookup.post();
            ++result.added;
        } catch (const bde::KeyViolation&) {
            lookup.cancel();
            ++result.dropped;
        } catch (...) {
            lookup.cancel();  // not a taken key: the caller reports it
            throw;
        }
    }
    lookup.close();
    return result;
}

const char* const PhoneWarning = "It appears that the phone number \"%1\" is used by another person \"%2\" in database %3";
const char* const EmailWarning = "It appears that the email address of \"%1\" is used by another person \"%2\" in database %3";

QString usableEmail(const QString& raw)
{
    const QString address = shared::ExtractEmailAddress(raw);
    return address.contains(QLatin1Char('@')) ? address : QString();
}

} // namespace

QString NormalizePhone(const QString& phone, const QString& areaCode)
{
    const QString digits = shared::DigitsOnly(phone);
    if (digits.size() <= 5)
        return QString();
    if (digits.size() == 7)
        return areaCode + digits;
    if (digits.size() == 11 && digits.front() == QLatin1Char('1'))
        return digits.mid(1);
    return digits;
}

LookupRebuildResult RebuildPhoneIndex(const QString& areaCode, bde::Table& contact, bool warn)
{
    static const NumberedFields numbers = numberedFields("phone");
    static const NumberedFields descriptions = numberedFields("PhDesc");
    const LookupKind phones{"phone.db", "PhoneNum", &numbers, &descriptions,
                            [&areaCode](const QString& raw) { return NormalizePhone(raw, areaCode); }, PhoneWarning};
    return rebuild(phones, contact, warn);
}

LookupRebuildResult RebuildEmailIndex(bde::Table& contact, bool warn)
{
    // The classic edition reads the first three addresses only.
    static const NumberedFields addresses = numberedFields("email");
    const LookupKind emails{"email.db", "Email", &addresses, nullptr, usableEmail, EmailWarning,
                            shared::IsClassicEdition() ? 3 : kValueFields};
    return rebuild(emails, contact, warn);
}

bool PhoneInUse(bde::Table& phones, const QString& raw, const QString& normalized, const QString& contactKey,
                bool warn, bde::Table& contact)
{
    return valueInUse(phones, raw, normalized, contactKey, warn, contact, PhoneWarning);
}

bool EmailInUse(bde::Table& emails, const QString& raw, const QString& normalized, const QString& contactKey,
                bool warn, bde::Table& contact)
{
    return valueInUse(emails, raw, normalized, contactKey, warn, contact, EmailWarning);
}

} // namespace pylune
