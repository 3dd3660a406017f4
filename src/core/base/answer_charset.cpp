#include "core/base/answer_charset.h"

bool AnswerCharset::startsWith(QByteArrayView body, std::initializer_list<unsigned char> bytes)
{
    if (body.size() < qsizetype(bytes.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char byte : bytes) {
        if (static_cast<unsigned char>(body[i++]) != byte)
            return false;
    }
    return true;
}

AnswerCharset::Encoding AnswerCharset::declared(QByteArrayView contentType)
{
    const QByteArray lower = contentType.toByteArray().toLower();
    const qsizetype at = lower.indexOf("charset=");
    if (at < 0)
        return Encoding::Guess;
    QByteArray charset = lower.mid(at + 8);
    const qsizetype end = charset.indexOf(';');
    if (end >= 0)
        charset.truncate(end);
    charset = charset.trimmed();
    if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
        charset = charset.mid(1, charset.size() - 2);
    if (charset == "utf-16be" || charset == "unicodefffe")
        return Encoding::Utf16BigEndian;
    // Windows means little-endian when it says UTF-16 or Unicode.
    if (charset.startsWith("utf-16") || charset == "utf16" || charset == "unicode")
        return Encoding::Utf16LittleEndian;
    if (charset == "utf-8" || charset == "utf8")
        return Encoding::Utf8;
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" || charset == "windows-1252")
        return Encoding::Latin1;
    return Encoding::Guess;
}

QString AnswerCharset::firstCharacters(const QByteArray& text)
{
    QString shown;
    for (const QChar c : QString::fromUtf8(text.left(shownCharacters * 4))) {
        if (shown.size() >= shownCharacters)
            break;
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            shown.append(c);
    }
    return shown;
}
