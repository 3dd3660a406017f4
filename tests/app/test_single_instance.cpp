#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include "app/single_instance.h"

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartAsksTheFirstToShowItself()
    {
        const QString name = QStringLiteral("zk-test-") + QUuid::createUuid().toString(QUuid::Id128);
        SingleInstance first(name);
        QVERIFY(first.claim());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        SingleInstance second(name);
        QVERIFY(!second.claim());
        QTRY_COMPARE(raised.size(), 1);
    }

    void quitIsAskedOfTheRunningProgramOnly()
    {
        const QString name = QStringLiteral("zk-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QVERIFY(!SingleInstance::askToQuit(name));
        SingleInstance first(name);
        QVERIFY(first.claim());
        QSignalSpy quit(&first, &SingleInstance::quitRequested);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::askToQuit(name));
        QTRY_COMPARE(quit.size(), 1);
        QCOMPARE(raised.size(), 0);
    }

    void socketLeftByACrashedStartIsTakenOver()
    {
        const QString name = QStringLiteral("zk-test-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            // A server that is gone leaves nothing that answers.
            SingleInstance gone(name);
            QVERIFY(gone.claim());
        }
        SingleInstance next(name);
        QVERIFY(next.claim());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
