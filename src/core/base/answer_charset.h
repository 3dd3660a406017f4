#pragma once

#include <initializer_list>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What a TallyPrime answer says of its own encoding: its byte-order mark,
// the charset its Content-Type declares, and its first characters for the
// log line that says why it was refused. Shared by the whole-answer and the
// piece-by-piece decoding, so that both read an answer the same way.
class AnswerCharset
{
public:
    enum class Encoding { Guess, Utf8, Utf16LittleEndian, Utf16BigEndian, Latin1 };

    static constexpr qsizetype shownCharacters = 60;

    AnswerCharset() = delete;

    static bool startsWith(QByteArrayView body, std::initializer_list<unsigned char> bytes);
    static Encoding declared(QByteArrayView contentType);
    // Control characters left out, at most shownCharacters.
    static QString firstCharacters(const QByteArray& text);
};
