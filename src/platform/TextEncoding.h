#pragma once
// Text files written on Windows (ini files, logs) may be in the ANSI code page 1252 rather than UTF-8.
// Reading decides per file: bytes that form valid UTF-8 are UTF-8, anything else is Windows-1252, so an
// old file's accented letters and quotes come through instead of turning into replacement characters.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

enum class TextEncoding { Utf8, Windows1252 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool hadByteOrderMark = false;
};

bool isValidUtf8(const QByteArray& bytes);
// UTF-8 (a leading byte-order mark is dropped and noted) when valid, else Windows-1252.
DecodedText decodeUtf8OrWindows1252(const QByteArray& bytes);

// The five byte values that code page 1252 leaves undefined map to the control characters of the same
// number, as Windows itself does, so every byte decodes and encodes back unchanged.
QString decodeWindows1252(const QByteArray& bytes);
// No value when the text holds a character that code page 1252 cannot represent.
std::optional<QByteArray> encodeWindows1252(const QString& text);

} // namespace platform
