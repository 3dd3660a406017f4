#include <QTest>

#include "core/values/time_words.h"

class TestTimeWords : public QObject
{
    Q_OBJECT

private slots:
    void agoInWords_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("words");
        const QDateTime noon(QDate(2026, 3, 5), QTime(12, 0));
        const QDateTime late(QDate(2026, 3, 5), QTime(23, 30));
        QTest::newRow("59 s") << noon.addSecs(-59) << noon << "just now";
        QTest::newRow("in the future") << noon.addSecs(30) << noon << "just now";
        QTest::newRow("12 min") << noon.addSecs(-12 * 60 - 5) << noon << "12 min ago";
        QTest::newRow("61 min, same day") << noon.addSecs(-61 * 60) << noon << "at 10:59";
        QTest::newRow("21 h, same day of the month") << late.addSecs(-21 * 3600) << late << "on 5/3 at 02:30";
        QTest::newRow("19 h, same day") << late.addSecs(-19 * 3600) << late << "at 04:30";
        QTest::newRow("yesterday") << noon.addDays(-1) << noon << "on 4/3 at 12:00";
    }

    void agoInWords()
    {
        QFETCH(QDateTime, at);
        QFETCH(QDateTime, now);
        QFETCH(QString, words);
        QCOMPARE(TimeWords::ago(at, now), words);
    }

    void capitalisedFirstLetter()
    {
        QCOMPARE(TimeWords::capitalised(QStringLiteral("on 5/3 at 10:05")),
                 QStringLiteral("On 5/3 at 10:05"));
        QCOMPARE(TimeWords::capitalised(QString()), QString());
    }

    void cloudTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime april(QDate(2024, 4, 1), QTime(10, 15), Qt::UTC);
        QTest::newRow("blank between date and time") << " 2024-04-01 10:15:00 " << april.toLocalTime();
        QTest::newRow("ISO with T") << "2024-04-01T10:15:00" << april.toLocalTime();
        QTest::newRow("1970") << "1970-01-01 00:00:00" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("not a time") << "yesterday" << QDateTime();
    }

    void cloudTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> read = TimeWords::cloudTime(text);
        QCOMPARE(read.value_or(QDateTime()), expected);
    }
};

QTEST_MAIN(TestTimeWords)
#include "test_time_words.moc"
