#pragma once
// The suite's box of small routines: the two message boxes, number conversion that never raises,
// character and text tests, a safe file copy, path joining, the contact manager's settings key, directory
// emptying, e-mail address normalisation and the text hook for messages. Texts are QString; the single-byte
// characters of the old code page map one to one onto QChar.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPlainTextEdit;

namespace shared {

// --- Message boxes (through the installed Ui, so tests answer them) ---
void ErrorBox(const QString& message);    // exclamation beep, error box with OK
void WarningBox(const QString& message);  // hand beep, warning box with OK

// --- Numbers ---
// The integer a text spells: blanks before it, an optional sign, decimal digits or '$' and hexadecimal
// digits. Hexadecimal reads up to 32 bits as a bit pattern ("$FFFFFFFF" is -1). No value for anything
// else, including the empty text and decimal values beyond the 32-bit range.
std::optional<qint32> TryStrToInt(const QString& text);
// TryStrToInt, with 0 for a text that is no integer.
qint32 SafeStrToInt(const QString& text);
// The first comma becomes a period; failing that, the first period becomes a comma.
QString SwapDecimalSeparator(const QString& text);
// A decimal number with the locale's decimal separator (no thousands separators, optional exponent), else
// the same with the separator swapped, else 0. "1,5" and "1.5" both give 1.5 whichever separator is current.
double SafeStrToFloat(const QString& text);
double SafeStrToFloat(const QString& text, QChar decimalSeparator);

// --- Waiting ---
// Lets the event loop run until at least `milliseconds` have passed; nothing for 0 or less.
void DelayMs(int milliseconds);
// The same with the tick source given: a 32-bit millisecond counter that may wrap. The wait is the unsigned
// difference from the first reading, so a counter passing 2^31 or wrapping to 0 ends it on time.
void DelayMs(int milliseconds, const std::function<quint32()>& tickCount);

// --- Characters and texts ---
bool IsDigit(QChar c);                 // '0'..'9' only
QString DigitsOnly(const QString& text);
int CountDigits(const QString& text);
// Backspace, tab, line feed, carriage return and blank: nothing else, not even form feed or vertical tab.
bool IsWhiteSpace(QChar c);
bool IsBlank(const QString& text);     // empty or white space only
bool MemoIsBlank(const QStringList& lines);
bool MemoIsBlank(const QPlainTextEdit& memo);

// --- Files and paths ---
// Copies the bytes of `source` to `target`. The source is opened first and the copy goes to a temporary
// file beside the target, which replaces the target only once every byte is written. False, with the
// target untouched, on any failure to open, read or write.
bool CopyFileRaw(const QString& source, const QString& target);
// A trusted directory and name joined with the native separator. A directory that ends in '\' or '/'
// already has its separator (a trailing '\' becomes the native one); a blank directory gives the name alone.
QString JoinPath(const QString& directory, const QString& name);
// A name from outside (a table row, an archive, a transfer file) joined to `directory` only when it is a
// bare file name whose path stays inside the directory; no value otherwise.
std::optional<QString> CheckedJoinPath(const QString& directory, const QString& name);
// Deletes the regular files directly inside `directory` (read-only ones too, so that no stale working file
// survives into the next transfer); sub-folders and links stay and no link is followed. A blank or relative
// directory is refused (false), so that a failed data-directory lookup can never empty the current folder.
// A file that cannot be deleted stays, silently; the directory itself stays.
bool EmptyDirectory(const QString& directory);

// --- Settings ---
// The contact manager's settings key under the current user.
inline constexpr const char* ContactManagerKey = "Software\\Corlane Corporation\\Corlane\\Pro\\1.0";
QString GetRegistryKey();

// --- E-mail addresses ---
bool IsAddressDelimiter(QChar c);  // [ ] > ( ) : ; <
// The lower-cased address around the first '@' of the text, normalised to the lookup key of the contact
// manager's e-mail table; empty when the text holds no '@'.
QString ExtractEmailAddress(const QString& text);

// --- Messages ---
// The hook that message texts pass through: returns its argument unchanged.
QString TranslateText(const QString& text);

} // namespace shared

namespace bde {
class Table;
}

namespace shared {

// --- Aliases and tables ---
// The PATH of an alias: of the alias's parameter lines that contain "PATH=", the last one's text after it;
// empty when none does. An alias the engine cannot give shows an error box naming it and yields empty.
QString GetAliasPath(const QString& alias);
// Opens `table`; empty text when it is open afterwards, otherwise the reason ("Unable to open the ..."),
// also shown in a plain box unless `silent`. `componentName` is the caller's name for the table.
QString OpenTableReport(bde::Table& table, bool silent, const QString& componentName = QString());

} // namespace shared
