#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class QSocketNotifier;

// Runs one libcurl transfer on Qt's event loop: curl's multi interface
// told about socket readiness by socket notifiers and about its deadlines by
// a timer, so that nothing blocks and no thread is needed.
//
// `settled` runs after each round of curl's work, never from inside curl:
// the owner reacts there (and may destroy this object), whereas the easy
// handle's callbacks, called from inside curl, only record.
class CurlEventLoop : public QObject
{
    Q_OBJECT
public:
    CurlEventLoop();
    ~CurlEventLoop() override;

    void start(CURL* easy, std::function<void()> settled);
    // Takes the transfer off the loop; nothing runs for it afterwards.
    void stop();

    // How the transfer ended, once it has.
    std::optional<CURLcode> result() const { return _result; }

private:
    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int _onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int _onTimer(CURLM* multi, long milliseconds, void* self);
    void _watch(curl_socket_t socket, int what);
    void _unwatch(curl_socket_t socket);
    void _act(curl_socket_t socket, int events);

    CURLM* _multi = nullptr;
    CURL* _easy = nullptr;
    QTimer _timer;
    std::map<curl_socket_t, Watch> _watches;
    std::function<void()> _settled;
    std::optional<CURLcode> _result;
};
