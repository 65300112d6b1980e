#pragma once
// Small lookups on the contact manager's settings and aliases shared by the login, the launcher and the
// transfer.

#include <QString>

namespace pylune {

// The user code stored in the contact manager's settings (section "Options", value "User"); empty when missing.
QString GetCurrentUser();
// The PATH of an alias, without any message; an alias that does not exist raises bde::EngineError.
QString GetAliasPathQuiet(const QString& alias);

} // namespace pylune
