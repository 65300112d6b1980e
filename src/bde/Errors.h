#pragma once
// The errors the table engine raises. Every one derives from EngineError, so that a caller who only needs
// to report catches one type; callers that act differently catch the kinds below (a repeated key, a table
// another process holds, a table another process changed, a save that failed). Each message names the
// table. The format layer's errors pass through as they are: a damaged file is a paradox::FormatError and
// a protected table that no registered password opens a paradox::PasswordError, both naming the file.

#include <stdexcept>
#include <string>

namespace bde {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A post (or a new unique index) would repeat the primary key or a unique index's value.
class KeyViolation : public EngineError {
public:
    using EngineError::EngineError;
};

// What a KeyViolation says, whichever kind of table refuses the record.
inline std::string repeatedKeyText(const std::string& table)
{
    return "Key violation in table \"" + table + "\": a record with this key exists already";
}
inline std::string repeatedUniqueValueText(const std::string& table, const std::string& index)
{
    return "Key violation in table \"" + table + "\": the unique index \"" + index + "\" holds this value already";
}

// Another process holds the table in a way that excludes this open (exclusive against any open, or any
// open against an exclusive one).
class TableBusy : public EngineError {
public:
    using EngineError::EngineError;
};

// A save found that another process changed the table's files since this process read them; the changes
// held in memory were not written, so that the other work is not overwritten.
class ExternalChange : public EngineError {
public:
    using EngineError::EngineError;
};

// Writing the table's files failed (a failed write, a full disk, a refused rename). The table on disk is
// its old or its new whole self; see Durability in TableRegistry.h.
class SaveError : public EngineError {
public:
    using EngineError::EngineError;
};

} // namespace bde
