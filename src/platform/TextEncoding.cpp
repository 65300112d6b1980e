#include "TextEncoding.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace platform {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of code page 1252 equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);  // the decoder is lazy: only the conversion runs it
    Q_UNUSED(text);
    return !decoder.hasError();
}

DecodedText decodeUtf8OrWindows1252(const QByteArray& bytes)
{
    DecodedText out;
    if (isValidUtf8(bytes)) {
        QByteArray body = bytes;
        if (body.startsWith("\xEF\xBB\xBF")) {
            body.remove(0, 3);
            out.hadByteOrderMark = true;
        }
        out.text = QString::fromUtf8(body);
        out.encoding = TextEncoding::Utf8;
    } else {
        out.text = decodeWindows1252(bytes);
        out.encoding = TextEncoding::Windows1252;
    }
    return out;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kHighControls[b - 0x80]) : QChar(b));
    }
    return text;
}

std::optional<QByteArray> encodeWindows1252(const QString& text)
{
    // One byte for each UTF-16 unit, written in place: every line of the merge's activity log comes here.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *out++ = static_cast<char>(u);
            continue;
        }
        const auto high = std::find(kHighControls.begin(), kHighControls.end(), u);
        if (high == kHighControls.end())
            return std::nullopt;
        *out++ = static_cast<char>(0x80 + (high - kHighControls.begin()));
    }
    return bytes;
}

} // namespace platform
