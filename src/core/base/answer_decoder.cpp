#include "core/base/answer_decoder.h"

#include <string>

#include "core/base/answer_charset.h"
#include "core/base/bridge_error.h"
#include "core/base/utf8_text.h"

namespace {

using Declared = AnswerCharset::Encoding;
constexpr qsizetype shownCharacters = AnswerCharset::shownCharacters;

constexpr qsizetype headBytes = shownCharacters * 4;

// How many bytes at the end of text start a UTF-8 sequence that the next
// piece completes.
qsizetype incompleteTail(QByteArrayView text)
{
    const qsizetype size = text.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

AnswerDecoder::AnswerDecoder(QByteArrayView contentType, bool latin1)
    : _contentType(contentType.toByteArray()), _latin1(latin1)
{
}

void AnswerDecoder::_decide(bool atEnd)
{
    // Three bytes tell every mark apart; a shorter answer is decided at its end.
    if (_held.size() < 3 && !atEnd)
        return;
    qsizetype skip = 0;
    if (AnswerCharset::startsWith(_held, {0xEF, 0xBB, 0xBF})) {
        _mode = Mode::Utf8OrLatin1;
        skip = 3;
    } else if (AnswerCharset::startsWith(_held, {0xFF, 0xFE})) {
        _mode = Mode::Utf16LittleEndian;
        skip = 2;
    } else if (AnswerCharset::startsWith(_held, {0xFE, 0xFF})) {
        _mode = Mode::Utf16BigEndian;
        skip = 2;
    } else {
        Declared encoding = AnswerCharset::declared(_contentType);
        // UTF-16 without a mark still shows itself in its first character,
        // which in an answer is "<".
        if (encoding == Declared::Guess || encoding == Declared::Utf16LittleEndian ||
            encoding == Declared::Utf16BigEndian) {
            if (AnswerCharset::startsWith(_held, {'<', 0x00}))
                encoding = Declared::Utf16LittleEndian;
            else if (AnswerCharset::startsWith(_held, {0x00, '<'}))
                encoding = encoding == Declared::Guess ? Declared::Utf16BigEndian : encoding;
        }
        switch (encoding) {
        case Declared::Utf16LittleEndian:
            _mode = Mode::Utf16LittleEndian;
            break;
        case Declared::Utf16BigEndian:
            _mode = Mode::Utf16BigEndian;
            break;
        case Declared::Latin1:
            _mode = Mode::Latin1;
            break;
        case Declared::Utf8:
        case Declared::Guess:
            _mode = Mode::Utf8OrLatin1;
            break;
        }
    }
    if (_mode == Mode::Utf8OrLatin1 && _latin1)
        _mode = Mode::Latin1;
    if (_mode == Mode::Utf16LittleEndian)
        _encodingName = QStringLiteral("UTF-16LE");
    else if (_mode == Mode::Utf16BigEndian)
        _encodingName = QStringLiteral("UTF-16BE");
    else if (_mode == Mode::Latin1 && !_latin1)
        _encodingName = QStringLiteral("Latin-1");
    _held.remove(0, skip);
}

bool AnswerDecoder::decode(QByteArrayView piece, QByteArray& out)
{
    if (_mode == Mode::Undecided) {
        _held.append(piece);
        _decide(false);
        if (_mode == Mode::Undecided)
            return true;
        const QByteArray start = std::exchange(_held, QByteArray());
        return _convert(start, out, false);
    }
    return _convert(piece, out, false);
}

bool AnswerDecoder::finish(QByteArray& out)
{
    if (_mode == Mode::Undecided)
        _decide(true);
    const QByteArray rest = std::exchange(_held, QByteArray());
    return _convert(rest, out, true);
}

bool AnswerDecoder::_convert(QByteArrayView piece, QByteArray& out, bool atEnd)
{
    const qsizetype from = out.size();
    switch (_mode) {
    case Mode::Undecided:
        break;
    case Mode::Utf8OrLatin1: {
        QByteArray joined;
        if (!_held.isEmpty()) {
            joined = std::exchange(_held, QByteArray()) + piece.toByteArray();
            piece = joined;
        }
        const qsizetype tail = atEnd ? 0 : incompleteTail(piece);
        const QByteArrayView whole = piece.first(piece.size() - tail);
        if (!Utf8Text::isValid(std::string_view(whole.data(), std::size_t(whole.size()))))
            return false;
        out.append(whole);
        _held = piece.last(tail).toByteArray();
        break;
    }
    case Mode::Latin1:
        Utf8Text::appendLatin1(std::string_view(piece.data(), std::size_t(piece.size())), out);
        break;
    case Mode::Utf16LittleEndian:
    case Mode::Utf16BigEndian: {
        const bool bigEndian = _mode == Mode::Utf16BigEndian;
        QByteArray joined;
        if (!_held.isEmpty()) {
            joined = std::exchange(_held, QByteArray()) + piece.toByteArray();
            piece = joined;
        }
        const qsizetype units = piece.size() / 2;
        const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
        std::string text;
        // ASCII, the bulk of an answer, takes one byte of every two.
        text.reserve(std::size_t(units) + std::size_t(units) / 8);
        for (qsizetype i = 0; i < units; ++i) {
            const unsigned char first = bytes[2 * i];
            const unsigned char second = bytes[2 * i + 1];
            char32_t code = bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
            if (_highSurrogate) {
                const char32_t high = std::exchange(_highSurrogate, 0);
                if (code >= 0xDC00 && code <= 0xDFFF) {
                    Utf8Text::appendCodePoint(text, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
                    continue;
                }
                Utf8Text::appendCodePoint(text, 0xFFFD); // a lone surrogate
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
                _highSurrogate = char16_t(code);
                continue;
            }
            if (code >= 0xD800 && code <= 0xDFFF)
                code = 0xFFFD;
            Utf8Text::appendCodePoint(text, code);
        }
        if (piece.size() % 2 != 0)
            _held = piece.last(1).toByteArray();
        if (atEnd && _highSurrogate) {
            _highSurrogate = 0;
            Utf8Text::appendCodePoint(text, 0xFFFD);
        }
        out.append(text.data(), qsizetype(text.size()));
        if (atEnd && !_held.isEmpty()) {
            _head.append(out.mid(from, headBytes - _head.size()));
            throw BridgeError(QStringLiteral("answer is not text (UTF-16 of an odd length): ") +
                              AnswerCharset::firstCharacters(_head));
        }
        break;
    }
    }
    _checkText(out, from);
    return true;
}

void AnswerDecoder::_checkText(const QByteArray& out, qsizetype from)
{
    if (_head.size() < headBytes)
        _head.append(out.mid(from, headBytes - _head.size()));
    if (out.indexOf('\0', from) >= 0) {
        throw BridgeError(QStringLiteral("answer is not text (NUL characters after reading it as %1): %2")
                              .arg(_encodingName, AnswerCharset::firstCharacters(_head)));
    }
}
