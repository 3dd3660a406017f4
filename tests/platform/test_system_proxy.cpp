/*
 * Checks how SystemProxy::fromEnvironment picks a proxy URL for a request from the usual proxy
 * variables. Each row supplies its own variables through a lookup lambda, so the process
 * environment is never read, and an empty result means a direct connection. The rows cover the
 * per-scheme variable, upper and lower spellings, the ALL_PROXY fallback and the ways a no_proxy
 * entry can exempt a host.
 */
#include <QHash>
#include <QTest>

#include "platform/system_proxy.h"

using Environment = QHash<QByteArray, QString>;
// Lets the variable map serve as a QTest column.
Q_DECLARE_METATYPE(Environment)

class TestSystemProxy : public QObject
{
    Q_OBJECT
private slots:
    void followsTheEnvironment_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("proxy"); // empty: direct
        const QString cloud = QStringLiteral("https://api.zentrik.example/api/x");
        QTest::newRow("nothing set") << cloud << Environment{} << QString();
        QTest::newRow("https by its own variable")
            << cloud
            << Environment{{"https_proxy", "http://proxy.office:3128"}, {"http_proxy", "http://other:1"}}
            << "http://proxy.office:3128";
        QTest::newRow("http by its own variable")
            << "http://api.zentrik.example/x"
            << Environment{{"https_proxy", "http://other:1"}, {"http_proxy", "proxy:8080"}}
            << "http://proxy:8080";
        QTest::newRow("upper case") << cloud << Environment{{"HTTPS_PROXY", "http://up:3128"}}
                                    << "http://up:3128";
        // When both spellings are set, the lower-case variable wins.
        QTest::newRow("lower case first")
            << cloud << Environment{{"HTTPS_PROXY", "http://up:1"}, {"https_proxy", "http://low:2"}}
            << "http://low:2";
        QTest::newRow("all_proxy when the scheme has none")
            << cloud << Environment{{"ALL_PROXY", "socks5h://sock:1080"}} << "socks5h://sock:1080";
        QTest::newRow("no_proxy: the host itself")
            << cloud
            << Environment{{"https_proxy", "http://p:1"}, {"no_proxy", "localhost, api.zentrik.example"}}
            << QString();
        QTest::newRow("no_proxy: a parent domain, any spelling")
            << cloud << Environment{{"https_proxy", "http://p:1"}, {"NO_PROXY", "*.ZENTRIK.example"}}
            << QString();
        QTest::newRow("no_proxy: a leading dot")
            << cloud << Environment{{"https_proxy", "http://p:1"}, {"no_proxy", ".zentrik.example"}}
            << QString();
        // "trik.example" ends the host's text but not at a dot, so it does not exempt the host.
        QTest::newRow("no_proxy: a suffix that is no domain")
            << cloud << Environment{{"https_proxy", "http://p:1"}, {"no_proxy", "trik.example"}}
            << "http://p:1";
        // An https request goes to port 443 by default, so an entry pinned to 8443 does not match,
        // while the next row, pinned to 443, does.
        QTest::newRow("no_proxy: another port")
            << cloud << Environment{{"https_proxy", "http://p:1"}, {"no_proxy", "api.zentrik.example:8443"}}
            << "http://p:1";
        QTest::newRow("no_proxy: the same port")
            << cloud << Environment{{"https_proxy", "http://p:1"}, {"no_proxy", "api.zentrik.example:443"}}
            << QString();
        QTest::newRow("no_proxy: every host")
            << cloud << Environment{{"https_proxy", "http://p:1"}, {"no_proxy", "*"}} << QString();
        // A numeric address in no_proxy is matched against the host of the URL, port left out of
        // the entry.
        QTest::newRow("no_proxy: an address")
            << "http://10.1.2.3:8000/x" << Environment{{"http_proxy", "http://p:1"}, {"no_proxy", "10.1.2.3"}}
            << QString();
    }
    void followsTheEnvironment()
    {
        QFETCH(QString, url);
        QFETCH(Environment, environment);
        QFETCH(QString, proxy);
        // QHash::value gives an empty QString for any name the row does not set.
        const auto lookup = [&environment](const char* name) { return environment.value(name); };
        QCOMPARE(SystemProxy::fromEnvironment(QUrl(url), lookup), proxy);
    }
};

QTEST_GUILESS_MAIN(TestSystemProxy)
#include "test_system_proxy.moc"
