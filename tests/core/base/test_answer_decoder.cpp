#include <QTest>

#include "core/base/answer_decoder.h"
#include "core/base/answer_encoding.h"
#include "core/base/bridge_error.h"

namespace {

struct Outcome
{
    QByteArray text;
    QString error;
};

// The answer handed over in pieces, read again as Latin-1 when the decoder
// finds it is not UTF-8, as the gateway does.
Outcome inPieces(const QByteArray& bytes, const QByteArray& contentType, qsizetype piece)
{
    Outcome outcome;
    try {
        for (const bool latin1 : {false, true}) {
            AnswerDecoder decoder(contentType, latin1);
            outcome.text.clear();
            bool whole = true;
            for (qsizetype at = 0; at < bytes.size() && whole; at += piece)
                whole = decoder.decode(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)),
                                       outcome.text);
            if (whole && decoder.finish(outcome.text))
                return outcome;
        }
        outcome.error = QStringLiteral("read as Latin-1 and still not whole");
    } catch (const BridgeError& error) {
        outcome.error = error.message();
    }
    return outcome;
}

Outcome whole(const QByteArray& bytes, const QByteArray& contentType)
{
    Outcome outcome;
    try {
        outcome.text = AnswerEncoding::toUtf8(bytes, contentType);
    } catch (const BridgeError& error) {
        outcome.error = error.message();
    }
    return outcome;
}

} // namespace

class TestAnswerDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Piece by piece, an answer reads exactly as it reads whole, wherever
    // the pieces are cut (inside a mark, a UTF-8 sequence, a UTF-16 unit or
    // a surrogate pair).
    void readsAsTheWholeAnswer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        const QByteArray xml = "text/xml";
        QTest::newRow("utf-8") << QByteArray("<A>Caf\xc3\xa9 \xe2\x82\xb9 \xf0\x9f\x93\xa6</A>") << xml;
        QTest::newRow("latin-1 found at the end")
            << QByteArray("<A>abcdefghijklmnopqrstuvwxyz Soci\xe9t\xe9</A>") << xml;
        QTest::newRow("latin-1 declared")
            << QByteArray("<A>Caf\xe9</A>") << QByteArray("text/xml; charset=ISO-8859-1");
        QTest::newRow("cut utf-8 sequence at the end") << QByteArray("<A>abc\xe2\x82") << xml;
        QTest::newRow("utf-8 with its mark") << QByteArray("\xef\xbb\xbf<A>\xc3\xa9</A>") << xml;
        QTest::newRow("utf-8 mark, then latin-1") << QByteArray("\xef\xbb\xbf<A>\xe9</A>") << xml;
        QTest::newRow("utf-16le with its mark")
            << QByteArray("\xff\xfe<\0A\0>\0\xe9\0\x20\x20<\0/\0A\0>\0", 20) << xml;
        QTest::newRow("utf-16be with its mark, a surrogate pair")
            << QByteArray("\xfe\xff\0<\0A\0>\xd8\x3d\xde\x00\0<\0/\0A\0>", 20) << xml;
        QTest::newRow("utf-16 lone surrogate at the end") << QByteArray("\xff\xfe<\0\x3d\xd8", 6) << xml;
        QTest::newRow("utf-16 declared by the header, no mark")
            << QByteArray("<\0A\0/\0>\0", 8) << QByteArray("text/xml; charset=UTF-16");
        QTest::newRow("utf-16 by its first bytes alone") << QByteArray("<\0?\0x\0m\0l\0", 10) << xml;
        QTest::newRow("a mark and nothing else") << QByteArray("\xff\xfe") << xml;
        QTest::newRow("two bytes") << QByteArray("<A") << xml;
        QTest::newRow("nothing") << QByteArray() << xml;
        QTest::newRow("odd length after a utf-16 mark") << QByteArray("\xff\xfe<\0A", 5) << xml;
        QTest::newRow("NUL in utf-8") << QByteArray("<A>x\0y</A>", 9) << xml;
        QTest::newRow("utf-16 declared as utf-8")
            << QByteArray("\0<\0E\0N\0V", 9) << QByteArray("text/xml; charset=utf-8");
    }
    void readsAsTheWholeAnswer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        const Outcome expected = whole(bytes, contentType);
        for (const qsizetype piece : {1, 2, 3, 5, 4096}) {
            const Outcome got = inPieces(bytes, contentType, piece);
            QCOMPARE(got.error.isEmpty(), expected.error.isEmpty());
            if (expected.error.isEmpty())
                QCOMPARE(got.text, expected.text);
            else
                QCOMPARE(got.error.section(QLatin1Char(':'), 0, 0),
                         expected.error.section(QLatin1Char(':'), 0, 0));
        }
    }
};

QTEST_GUILESS_MAIN(TestAnswerDecoder)
#include "test_answer_decoder.moc"
