#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Turns a TallyPrime answer into UTF-8 piece by piece as it arrives, by the
// rules of AnswerEncoding (which decodes a whole answer with it), so that a
// large answer never has to be held whole.
//
// One rule needs the whole answer: text without a mark or a declared
// charset is UTF-8 when all of it is valid UTF-8, else Latin-1. Pieces are
// passed on as UTF-8 while they are valid; when a byte shows that the answer
// is not, decode() returns false and the answer has to be read again from
// its start with a decoder made with `latin1` set.
class AnswerDecoder
{
public:
    explicit AnswerDecoder(QByteArrayView contentType = {}, bool latin1 = false);

    // Appends the text of the next piece to out. False: the answer turned
    // out to be Latin-1 (see above); nothing more is decoded. Throws
    // BridgeError when the answer is not text (NUL characters).
    bool decode(QByteArrayView piece, QByteArray& out);
    // The end of the answer: appends what was held back. Throws BridgeError
    // for UTF-16 of an odd length or when the answer is not text.
    bool finish(QByteArray& out);

private:
    enum class Mode { Undecided, Utf8OrLatin1, Latin1, Utf16LittleEndian, Utf16BigEndian };

    void _decide(bool atEnd);
    bool _convert(QByteArrayView piece, QByteArray& out, bool atEnd);
    void _checkText(const QByteArray& out, qsizetype from);

    QByteArray _contentType;
    bool _latin1;
    Mode _mode = Mode::Undecided;
    QByteArray _held; // bytes not decoded yet: the start, or a split sequence
    QByteArray _head; // the first characters, for the error text
    char16_t _highSurrogate = 0;
    QString _encodingName = QStringLiteral("UTF-8");
};
