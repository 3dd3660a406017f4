/*
 * Checks that Autostart writes a desktop entry into the autostart folder under XDG_CONFIG_HOME,
 * reports it as on, and removes it again. XDG_CONFIG_HOME is first pointed at a temporary
 * directory, so the entry starts absent and is written there.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/autostart.h"

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void entryIsWrittenAndRemoved()
    {
        QTemporaryDir config;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(!Autostart::isOn());
        QVERIFY(Autostart::set(true, QStringLiteral("/opt/Zentrik \"Bridge\"/zentrik-bridge")));
        QVERIFY(Autostart::isOn());
        QFile entry(config.filePath(QStringLiteral("autostart/zentrik-bridge.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The path is one quoted argument, its quotes escaped.
        QVERIFY2(text.contains("Exec=\"/opt/Zentrik \\\"Bridge\\\"/zentrik-bridge\"\n"), text.constData());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(Autostart::set(false, QString()));
        QVERIFY(!Autostart::isOn());
        // Turning it off when it is already off still reports success.
        QVERIFY(Autostart::set(false, QString()));
        qputenv("XDG_CONFIG_HOME", saved);
    }
};

QTEST_MAIN(TestAutostart)
#include "test_autostart.moc"
