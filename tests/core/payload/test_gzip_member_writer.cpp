// Pieces compressed apart, at different times, must join into one gzip
// member that decodes to the pieces' text in order, whatever blocks the
// compressor chose for each piece.
#include <algorithm>
#include <random>
#include <vector>

#include <QTest>

#include "core/payload/deflate_segment.h"
#include "core/payload/gzip_member_writer.h"
#include "support/core/gunzip.h"

namespace {

std::string records(std::size_t size, unsigned seed)
{
    std::mt19937 draw(seed);
    std::string text;
    while (text.size() < size)
        text += "{\"tally_guid\":\"g-" + std::to_string(draw() % 5000) +
                "\",\"amount\":" + std::to_string(draw() % 100000) + ".0,\"narration\":\"\"},";
    text.resize(size);
    return text;
}

std::string noise(std::size_t size, unsigned seed)
{
    std::mt19937 draw(seed);
    std::string text(size, '\0');
    for (char& c : text)
        c = char(draw());
    return text;
}

} // namespace

class TestGzipMemberWriter : public QObject
{
    Q_OBJECT
private slots:
    void piecesJoinIntoOneMember_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<bool>>("asSegment"); // else written through the member's own stream
        const auto bytes = [](const std::string& text) { return QByteArray::fromStdString(text); };
        QTest::newRow("one byte") << QList<QByteArray>{"x"} << QList<bool>{true};
        QTest::newRow("empty segment between texts")
            << QList<QByteArray>{"[", "", "]"} << QList<bool>{false, true, false};
        QTest::newRow("one block") << QList<QByteArray>{bytes(records(4000, 1))} << QList<bool>{true};
        QTest::newRow("many blocks, then more")
            << QList<QByteArray>{bytes(records(5'000'000, 2)), bytes(records(1'048'576, 3))}
            << QList<bool>{true, true};
        QTest::newRow("stored blocks of incompressible bytes")
            << QList<QByteArray>{bytes(noise(300'000, 4)), bytes(records(70'000, 5))}
            << QList<bool>{true, true};
        QTest::newRow("segments and written text interleaved")
            << QList<QByteArray>{"{\"vouchers\":[", bytes(records(2'000'000, 6)), ",", bytes(records(999, 7)),
                                 "]}"}
            << QList<bool>{false, true, false, true, false};
    }
    void piecesJoinIntoOneMember()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<bool>, asSegment);
        GzipMemberWriter writer;
        std::string expected;
        std::vector<DeflateSegment> segments;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const std::string_view text(pieces[i].constData(), std::size_t(pieces[i].size()));
            expected += text;
            if (asSegment[i]) {
                segments.push_back(DeflateSegment::compress(text));
                writer.appendSegment(segments.back());
            } else {
                writer.write(text);
            }
        }
        const QList<QByteArray> member = writer.finishPieces();
        // Every segment goes out as it is, not as a copy: a large payload is
        // held once.
        for (const DeflateSegment& segment : segments) {
            QVERIFY(segment.deflated.isEmpty() ||
                    std::any_of(member.begin(), member.end(), [&](const QByteArray& piece) {
                        return piece.constData() == segment.deflated.constData();
                    }));
        }
        QByteArray joined;
        for (const QByteArray& piece : member)
            joined += piece;
        const std::optional<std::string> decoded = gunzipSingleMember(joined);
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), expected.size());
        QVERIFY(*decoded == expected);
    }
};

QTEST_GUILESS_MAIN(TestGzipMemberWriter)
#include "test_gzip_member_writer.moc"
