// E-mail address normalisation of Utility: the lookup key under which the contact manager's e-mail table
// files an address. Both editions must build the same key, so the rule's quirks are kept as they are.
#include "Utility.h"

namespace shared {
namespace {

// The free-mail provider whose "email." host form is written as its plain domain
// ("ann@email.msn.com" is filed as "ann@msn.com").
const QString FreeMailDomain = QStringLiteral("msn.com");

bool endsAddress(QChar c)
{
    return IsWhiteSpace(c) || IsAddressDelimiter(c);
}

} // namespace

bool IsAddressDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u'[': case u']': case u'>': case u'(': case u')': case u':': case u';': case u'<': return true;
    default: return false;
    }
}

QString ExtractEmailAddress(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return QString();
    qsizetype first = at;
    while (first > 0 && !endsAddress(text[first - 1]))
        --first;
    qsizetype last = at;
    int periodsAfterAt = 0;
    while (last + 1 < text.size() && !endsAddress(text[last + 1])) {
        ++last;
        if (text[last] == QLatin1Char('.'))
            ++periodsAfterAt;
    }
    QString address = text.mid(first, last - first + 1).toLower();

    const qsizetype providerHost = address.indexOf(QLatin1String("email.") + FreeMailDomain);
    if (providerHost >= 0)
        return address.left(providerHost) + FreeMailDomain;

    // The first "email." and then the first "mail." go wherever they stand, the part before the '@'
    // included, as long as the host part had more than one period ("ann@gmail.co.uk" becomes "ann@gco.uk").
    if (periodsAfterAt > 1) {
        if (const qsizetype email = address.indexOf(QLatin1String("email.")); email >= 0)
            address.remove(email, 6);
        if (const qsizetype mail = address.indexOf(QLatin1String("mail.")); mail >= 0)
            address.remove(mail, 5);
    }
    return address;
}

} // namespace shared
