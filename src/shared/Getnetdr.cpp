#include "Getnetdr.h"

#include "Utility.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/ProgramDir.h"
#include "platform/Ui.h"

namespace shared {
namespace {

const QString NotSet = QStringLiteral("xx");  // the setup program's own marker; case matters

QString readHalvikSetting()
{
    const auto iniPath = platform::resolveCaseInsensitive(platform::programDir(), QStringLiteral("HALVIK.INI"));
    if (!iniPath)
        return NotSet;
    const platform::IniFile ini(*iniPath);  // an unreadable file reads as empty, so as the default
    return ini.value(QStringLiteral("Options"), QStringLiteral("Halvik"), NotSet);
}

} // namespace

bool GetNetControlDir(QString& directory)
{
    directory = readHalvikSetting();
    if (directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    if (directory != NotSet && !IsBlank(directory))
        return true;

    const QString question = QStringLiteral(
        "The shared network control directory has not been initialized.  "
        "Do you wish to run the HALVIK command now?");
    if (platform::ui().ask(platform::Icon::Information, QString(), question,
                           {platform::Answer::Yes, platform::Answer::No}) == platform::Answer::Yes)
        platform::startBesideProgram(QStringLiteral("halvik"));  // a failed start is not reported
    return false;
}

} // namespace shared
