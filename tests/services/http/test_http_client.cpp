#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "services/async/async_sleep.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"
#include "services/http/http_stream.h"
#include "support/core/await_task.h"
#include "support/services/fake_http_peer.h"
#include "support/services/loopback.h"

using namespace std::chrono_literals;

namespace {
using Script = FakeHttpPeer::RawScript;

HttpRequest requestTo(const QUrl& url, std::chrono::milliseconds limit = 2000ms)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.body = "{\"a\":1}";
    request.connectTimeout = limit;
    request.headersTimeout = limit;
    return request;
}

std::optional<HttpError::Kind> kindOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError.kind();
    } catch (...) {
        return std::nullopt;
    }
}

QString messageOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError.message();
    } catch (...) {
        return QStringLiteral("not an HttpError");
    }
}

QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// The same piece written again and again, each right after the last.
Script repeated(const QByteArray& head, const QByteArray& piece, int times)
{
    Script script{{0, head}};
    for (int i = 0; i < times; ++i)
        script.append({0, piece});
    script.append({0, "HANG"});
    return script;
}

// A peer that takes the request's bytes at its own pace, bytesPerTick every
// 20 ms (none at all when 0), like a slow uplink: what it has not taken
// fills the socket buffers, and the client's upload stands still. It writes
// `early` as soon as the connection is up (and then closes, when asked), and
// `answer` once the whole request (`requestBytes`) has come.
class PacedPeer : public QObject
{
public:
    PacedPeer(qint64 bytesPerTick, qint64 requestBytes, QByteArray early, QByteArray answer,
              bool closeAfterEarly = false)
        : _bytesPerTick(bytesPerTick), _requestBytes(requestBytes)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this, early, answer, closeAfterEarly] {
            QTcpSocket* socket = _server.nextPendingConnection();
            socket->setParent(this);
            socket->setReadBufferSize(std::max<qint64>(_bytesPerTick, 1));
            socket->write(early);
            if (closeAfterEarly) {
                // With the request unread, the close goes out as a reset.
                socket->flush();
                socket->close();
                return;
            }
            auto* tick = new QTimer(socket);
            connect(tick, &QTimer::timeout, socket, [this, socket, answer] {
                if (_bytesPerTick == 0)
                    return;
                _taken += socket->read(_bytesPerTick).size();
                if (_taken >= _requestBytes && !answer.isEmpty() && !_answered) {
                    _answered = true;
                    socket->write(answer);
                    socket->disconnectFromHost();
                }
            });
            tick->start(20);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/upload").arg(_server.serverPort())); }

private:
    QTcpServer _server;
    qint64 _bytesPerTick;
    qint64 _requestBytes;
    qint64 _taken = 0;
    bool _answered = false;
};

QCoro::Task<QList<QByteArray>> readLines(HttpRequest request)
{
    auto stream = co_await HttpClient::open(std::move(request));
    QList<QByteArray> lines;
    while (auto line = co_await stream->readLine())
        lines << *line;
    co_return lines;
}
} // namespace

Q_DECLARE_METATYPE(Script)

class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void readsWholeBodies_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("content length")
            << Script{{0, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}} << 200 << QByteArray("hello");
        QTest::newRow("chunked, split anywhere")
            << Script{{0, "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"},
                      {20, "lo\r\n6\r\n worl"},
                      {20, "d\r\n0\r\n\r\n"}}
            << 201 << QByteArray("hello world");
        QTest::newRow("until the connection closes")
            << Script{{0, "HTTP/1.1 500 Internal Server Error\r\n\r\n<html>oops"},
                      {10, "</html>"},
                      {10, "CLOSE"}}
            << 500 << QByteArray("<html>oops</html>");
        // Larger than what the client reads ahead of its consumer, sent at
        // once: the tail must still arrive before the close is seen.
        const QByteArray large = QByteArray(9 << 20, 'x') + "end";
        QTest::newRow("large body until the connection closes")
            << Script{{0, "HTTP/1.1 200 OK\r\n\r\n" + large}, {0, "CLOSE"}} << 200 << large;
        QTest::newRow("large body in one chunk")
            << Script{{0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                              QByteArray::number(large.size(), 16) + "\r\n" + large + "\r\n0\r\n\r\n"}}
            << 200 << large;
        QTest::newRow("interim answer first")
            << Script{{0, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n"}} << 204
            << QByteArray();
    }
    void readsWholeBodies()
    {
        QFETCH(Script, script);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpPeer peer;
        peer.playRaw(script);
        const auto response = awaitTask(HttpClient::send(requestTo(peer.url("/api/x?company=A%20B"))));
        QVERIFY2(response.ok(), qPrintable(response.errorText()));
        QCOMPARE(response.value->status, status);
        QCOMPARE(response.value->body, body);
        QVERIFY(peer.received().startsWith("POST /api/x?company=A%20B HTTP/1.1\r\n"));
        QVERIFY(peer.received().contains("Content-Type: application/json\r\nAccept: application/json\r\n"));
        QVERIFY(peer.received().endsWith("\r\n\r\n{\"a\":1}"));
    }

    void reportsFailuresByKind_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<HttpError::Kind>("kind");
        QTest::newRow("silent after the request: head time-out")
            << Script{{0, "HANG"}} << HttpError::Kind::Timeout;
        QTest::newRow("closed before the head") << Script{{0, "CLOSE"}} << HttpError::Kind::Connection;
        QTest::newRow("closed mid-body")
            << Script{{0, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"}, {10, "CLOSE"}}
            << HttpError::Kind::Other;
        QTest::newRow("not HTTP") << Script{{0, "garbage\r\n\r\n"}} << HttpError::Kind::Other;
        // Hostile answers that once crashed the client: each must end in an
        // error, not take the process down.
        QTest::newRow("a megabyte of interim heads")
            << Script{{0, QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(40000)}, {0, "HANG"}}
            << HttpError::Kind::Other;
        QTest::newRow("chunk size at the integer's limit")
            << Script{{0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\nabc"},
                      {10, "CLOSE"}}
            << HttpError::Kind::Other;
        QTest::newRow("chunk size beyond the integer's limit")
            << Script{{0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\nabc"},
                      {10, "CLOSE"}}
            << HttpError::Kind::Other;
        // A reset is not an end: the answer is cut, whatever its framing.
        QTest::newRow("reset mid-body, no length")
            << Script{{0, "HTTP/1.1 200 OK\r\n\r\n<ENVELOPE>partial"}, {20, "RESET"}}
            << HttpError::Kind::Other;
        QTest::newRow("reset mid-body, with a length")
            << Script{{0, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"}, {20, "RESET"}}
            << HttpError::Kind::Other;
    }
    void reportsFailuresByKind()
    {
        QFETCH(Script, script);
        QFETCH(HttpError::Kind, kind);
        FakeHttpPeer peer;
        peer.playRaw(script);
        const auto response = awaitTask(HttpClient::send(requestTo(peer.url(), 300ms)), 5000);
        QVERIFY(!response.timedOut);
        QVERIFY(response.error);
        QCOMPARE(kindOf(response.error), std::optional(kind));
    }

    // A reset names itself: callers retry a reset export, not a cut one.
    void resetMidBodyKeepsItsName()
    {
        FakeHttpPeer peer;
        peer.playRaw(Script{{0, "HTTP/1.1 200 OK\r\n\r\n<ENVELOPE>partial"}, {20, "RESET"}});
        const auto response = awaitTask(HttpClient::send(requestTo(peer.url())), 5000);
        QVERIFY(response.error);
        QVERIFY2(messageOf(response.error).contains("Connection reset"),
                 qPrintable(messageOf(response.error)));
    }

    // Every read of a body ends: at the size cap, or after a standstill.
    void boundsEveryBody_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("failure");
        const QByteArray piece(64 * 1024, 'x');
        const QString tooLarge = QStringLiteral("The answer is larger than 1048576 bytes");
        const QString stalled = QStringLiteral("No data for 0.2 s while the answer arrived");
        QTest::newRow("declared length, then silence")
            << Script{{0, "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\nabc"}, {0, "HANG"}}
            << stalled;
        QTest::newRow("chunked, then silence")
            << Script{{0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk("abc")},
                      {0, "HANG"}}
            << stalled;
        QTest::newRow("endless, until the connection closes")
            << repeated("HTTP/1.1 200 OK\r\n\r\n", piece, 40) << tooLarge;
        QTest::newRow("endless chunks")
            << repeated("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk(piece), 40)
            << tooLarge;
        QTest::newRow("declared length beyond the cap")
            << repeated("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n", piece, 40) << tooLarge;
        QTest::newRow("one chunk at the integer's limit")
            << repeated("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\n", piece,
                        40)
            << tooLarge;
    }
    void boundsEveryBody()
    {
        QFETCH(Script, script);
        QFETCH(QString, failure);
        FakeHttpPeer peer;
        peer.playRaw(script);
        HttpRequest request = requestTo(peer.url());
        request.maxBodyBytes = 1 << 20;
        request.stallTimeout = 200ms;
        const auto response = awaitTask(HttpClient::send(request), 5000);
        QVERIFY(!response.timedOut);
        QCOMPARE(kindOf(response.error), std::optional(HttpError::Kind::Other));
        QCOMPARE(messageOf(response.error), failure);
    }

    // A body handed over as pieces goes out as their bytes laid end to end,
    // under one Content-Length, whatever the pieces' sizes.
    void sendsABodyFromItsPieces_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("pieces");
        const QByteArray large(5 << 20, 'L');
        QTest::newRow("pieces only") << QByteArray() << QList<QByteArray>{"{\"a\":", "1", "}"};
        QTest::newRow("empty pieces between")
            << QByteArray() << QList<QByteArray>{"", "ab", "", "", "cd", ""};
        QTest::newRow("body first, then pieces") << QByteArray("head:") << QList<QByteArray>{"x", "y"};
        // Larger than what one read of curl's takes: pieces split across reads.
        QTest::newRow("large pieces")
            << QByteArray() << QList<QByteArray>{large, "|", large + "tail", QByteArray(70000, 'm')};
    }
    void sendsABodyFromItsPieces()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, pieces);
        FakeHttpPeer peer;
        HttpRequest request = requestTo(peer.url("/api/up"));
        request.body = body;
        request.bodyPieces = pieces;
        QByteArray expected = body;
        for (const QByteArray& piece : pieces)
            expected += piece;
        const auto response = awaitTask(HttpClient::send(request), 10000);
        QVERIFY2(response.ok(), qPrintable(response.errorText()));
        QCOMPARE(peer.requests().size(), 1);
        const auto& received = peer.requests().first();
        QCOMPARE(received.header("Content-Length"), QByteArray::number(expected.size()));
        QVERIFY(received.body == expected); // QCOMPARE would print megabytes
    }

    // The upload is bounded by standing still, not by its length; the wait
    // for the head is bounded even when the answer begins before the
    // request is out.
    void boundsTheUploadByProgress_data()
    {
        QTest::addColumn<qint64>("bytesPerTick");
        QTest::addColumn<QByteArray>("early");
        QTest::addColumn<QString>("failure"); // empty: the answer arrives
        QTest::newRow("slow but moving: longer than the connection limit")
            << qint64(512 * 1024) << QByteArray() << QString();
        QTest::newRow("stands still")
            << qint64(0) << QByteArray() << QStringLiteral("No progress sending the request for 0.3 s");
        QTest::newRow("an early answer's head, then silence")
            << qint64(0) << QByteArray("HTTP/1.1 200 OK\r\n") << QStringLiteral("No answer within 0.3 s");
    }
    void boundsTheUploadByProgress()
    {
        QFETCH(qint64, bytesPerTick);
        QFETCH(QByteArray, early);
        QFETCH(QString, failure);
        // Larger than what the socket buffers of both ends hold together.
        const QByteArray body(24 << 20, 'u');
        PacedPeer peer(bytesPerTick, body.size(), early, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        HttpRequest request = requestTo(peer.url(), 300ms);
        request.body = body;
        request.stallTimeout = 300ms;
        if (failure.isEmpty())
            request.headersTimeout = 3000ms; // what the socket buffers still hold drains in that time
        const auto response = awaitTask(HttpClient::send(request), 10000);
        QVERIFY(!response.timedOut);
        if (failure.isEmpty()) {
            QVERIFY2(response.ok(), qPrintable(response.errorText()));
            QCOMPARE(response.value->body, QByteArray("ok"));
        } else {
            QCOMPARE(kindOf(response.error), std::optional(HttpError::Kind::Timeout));
            QCOMPARE(messageOf(response.error), failure);
        }
    }

    // Requests that ask for it go through the proxy the environment names,
    // in the absolute form a plain proxy expects; loopback never does.
    void goesThroughTheSystemProxy_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("url"); // "PEER": the loopback peer's own address
        QTest::addColumn<bool>("useSystemProxy");
        QTest::addColumn<QByteArray>("proxied"); // the target the proxy saw; empty: none
        QTest::newRow("through the proxy")
            << QByteArray("http_proxy") << "http://cloud.zentrik.test/api/x?a=1" << true
            << QByteArray("http://cloud.zentrik.test/api/x?a=1");
        QTest::newRow("named in upper case") << QByteArray("HTTP_PROXY") << "http://cloud.zentrik.test/api/x"
                                             << true << QByteArray("http://cloud.zentrik.test/api/x");
        QTest::newRow("loopback: direct") << QByteArray("http_proxy") << "PEER" << true << QByteArray();
        // A documentation address that never answers: the attempt fails on
        // its own, and the proxy sees nothing.
        QTest::newRow("not asked for: direct")
            << QByteArray("http_proxy") << "http://192.0.2.1/api/x" << false << QByteArray();
    }
    void goesThroughTheSystemProxy()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, url);
        QFETCH(bool, useSystemProxy);
        QFETCH(QByteArray, proxied);
        FakeHttpPeer proxy;
        FakeHttpPeer direct;
        qputenv(variable, proxy.baseUrl().toUtf8());
        HttpRequest request = requestTo(url == "PEER" ? direct.url("/api/x") : QUrl(url), 500ms);
        request.useSystemProxy = useSystemProxy;
        const auto response = awaitTask(HttpClient::send(request), 5000);
        qunsetenv(variable);
        if (proxied.isEmpty()) {
            QCOMPARE(proxy.requests().size(), 0);
            if (url == "PEER")
                QCOMPARE(direct.requests().size(), 1);
            return;
        }
        QVERIFY2(response.ok(), qPrintable(response.errorText()));
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().first().target, proxied);
        QCOMPARE(proxy.requests().first().body, QByteArray("{\"a\":1}"));
    }

    // A server may refuse an upload before it has read it (too large, not
    // allowed) and close: its answer counts, not the broken upload.
    void earlyAnswerToAnUploadIsRead()
    {
        const QByteArray body(2 << 20, 'u');
        PacedPeer peer(0, body.size(), "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 4\r\n\r\nbig!", {},
                       true);
        HttpRequest request = requestTo(peer.url(), 2000ms);
        request.body = body;
        const auto response = awaitTask(HttpClient::send(request), 10000);
        QVERIFY2(response.ok(), qPrintable(response.errorText()));
        QCOMPARE(response.value->status, 413);
        QCOMPARE(response.value->body, QByteArray("big!"));
    }

    void refusedConnectionIsAConnectionFailure()
    {
        const QUrl url(Loopback::closedPortUrl() + QStringLiteral("/"));
        const auto response = awaitTask(HttpClient::send(requestTo(url)));
        QCOMPARE(kindOf(response.error), std::optional(HttpError::Kind::Connection));
    }

    // A peer that never ends its line cannot grow the buffer without end:
    // the overlong line goes, the next one arrives.
    void dropsLinesLongerThanTheLimit()
    {
        const QByteArray huge(HttpStream::maxLineBytes + 10, 'x');
        FakeHttpPeer peer;
        peer.playRaw(Script{{0, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nfirst\n"},
                            {0, huge},
                            {0, "\nnext\n"},
                            {10, "CLOSE"}});
        const auto read = awaitTask(
            [&peer]() -> QCoro::Task<QPair<QList<QByteArray>, int>> {
                auto stream = co_await HttpClient::open(requestTo(peer.url()));
                QList<QByteArray> lines;
                int dropped = 0;
                while (const auto line = co_await stream->readLine()) {
                    lines << *line;
                    dropped += stream->takeDroppedLines();
                }
                dropped += stream->takeDroppedLines();
                co_return qMakePair(lines, dropped);
            }(),
            10000);
        QVERIFY2(read.ok(), qPrintable(read.errorText()));
        QCOMPARE(read.value->first, (QList<QByteArray>{"first", "next"}));
        QCOMPARE(read.value->second, 1);
    }

    // A stream's reader that falls behind holds the transfer back instead
    // of failing or piling up the answer; a whole answer read through a
    // stream is still bounded by its cap.
    void slowStreamReaderHoldsTheTransferBack_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("failure"); // empty: the answer arrives
        QTest::newRow("piece by piece, beyond the cap") << false << qint64(1 << 20) << QString();
        QTest::newRow("whole, beyond the read-ahead") << true << qint64(16 << 20) << QString();
        QTest::newRow("whole, beyond the cap")
            << true << qint64(1 << 20) << QStringLiteral("The answer is larger than 1048576 bytes");
    }
    void slowStreamReaderHoldsTheTransferBack()
    {
        QFETCH(bool, whole);
        QFETCH(qint64, cap);
        QFETCH(QString, failure);
        const QByteArray body = QByteArray(12 << 20, 'v') + "end";
        FakeHttpPeer peer;
        peer.playRaw(
            Script{{0, "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"},
                   {0, body},
                   {0, "HANG"}});
        HttpRequest request = requestTo(peer.url());
        request.maxBodyBytes = cap;
        const auto read = awaitTask(
            [](HttpRequest request, bool whole) -> QCoro::Task<QPair<QByteArray, qsizetype>> {
                auto stream = co_await HttpClient::open(std::move(request));
                // Everything the peer sent could have arrived meanwhile.
                co_await asyncSleep(300ms);
                if (whole) {
                    const QByteArray all = co_await stream->readAll();
                    co_return qMakePair(all, all.size());
                }
                QByteArray all;
                qsizetype largest = 0;
                while (const auto piece = co_await stream->readSome()) {
                    largest = std::max(largest, piece->size());
                    all += *piece;
                    co_await asyncSleep(5ms);
                }
                co_return qMakePair(all, largest);
            }(request, whole),
            20000);
        if (!failure.isEmpty()) {
            QCOMPARE(messageOf(read.error), failure);
            return;
        }
        QVERIFY2(read.ok(), qPrintable(read.errorText()));
        QVERIFY(read.value->first == body); // QCOMPARE would print megabytes
        if (!whole)
            QVERIFY2(read.value->second <= cap + (256 << 10),
                     qPrintable(QString::number(read.value->second)));
    }

    void streamsLinesAsTheyArrive()
    {
        // A slow stream must not be cut by the head limit once the head is in.
        FakeHttpPeer peer;
        peer.playRaw(Script{{0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"},
                            {10, chunk("event: ")},
                            {400, chunk("command\r\ndata: {")},
                            {10, chunk("}\n\n")},
                            {10, chunk("tail") + "0\r\n\r\n"}});
        const auto lines = awaitTask(readLines(requestTo(peer.url(), 200ms)));
        QVERIFY2(lines.ok(), qPrintable(lines.errorText()));
        QCOMPARE(*lines.value, (QList<QByteArray>{"event: command", "data: {}", "", "tail"}));
    }

    void streamThatBreaksRaises()
    {
        FakeHttpPeer peer;
        peer.playRaw(Script{{0, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nline one\n"}, {20, "CLOSE"}});
        const auto lines = awaitTask(readLines(requestTo(peer.url())));
        QCOMPARE(kindOf(lines.error), std::optional(HttpError::Kind::Other));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
