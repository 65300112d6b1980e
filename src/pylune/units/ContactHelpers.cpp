#include "ContactHelpers.h"

#include "bde/Session.h"
#include "platform/SettingsStore.h"
#include "shared/Utility.h"

namespace pylune {

QString GetCurrentUser()
{
    return platform::RegistryKey(shared::GetRegistryKey()).readString("Options", "User");
}

QString GetAliasPathQuiet(const QString& alias)
{
    return bde::Session::instance().aliasPath(alias);
}

} // namespace pylune
