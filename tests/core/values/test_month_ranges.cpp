#include <QTest>

#include "core/values/month_ranges.h"

class TestMonthRanges : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("pieces"); // "from-to" each

        QTest::newRow("a financial year, twelve months, February of a leap year")
            << "20230401"
            << "20240331" << QStringList{"20230401-20230430", "20230501-20230531", "20230601-20230630",
                                         "20230701-20230731", "20230801-20230831", "20230901-20230930",
                                         "20231001-20231031", "20231101-20231130", "20231201-20231231",
                                         "20240101-20240131", "20240201-20240229", "20240301-20240331"};
        QTest::newRow("ends mid-month")
            << "20250401"
            << "20250612" << QStringList{"20250401-20250430", "20250501-20250531", "20250601-20250612"};
        QTest::newRow("starts mid-month, one day") << "20250515"
                                                   << "20250515" << QStringList{"20250515-20250515"};
        QTest::newRow("across the new year")
            << "20241220"
            << "20250105" << QStringList{"20241220-20241231", "20250101-20250105"};
        QTest::newRow("not dates: as given") << "1-Apr-24"
                                             << "20250331" << QStringList{"1-Apr-24-20250331"};
        QTest::newRow("backwards: as given") << "20250331"
                                             << "20240401" << QStringList{"20250331-20240401"};
    }
    void pieces()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, pieces);
        QStringList got;
        for (const auto& [first, last] : MonthRanges::of(from, to))
            got << first + "-" + last;
        QCOMPARE(got, pieces);
    }
};

QTEST_GUILESS_MAIN(TestMonthRanges)
#include "test_month_ranges.moc"
