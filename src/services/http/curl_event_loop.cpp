#include "services/http/curl_event_loop.h"

#include <QPointer>
#include <QSocketNotifier>

namespace {
void initialiseCurlOnce()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

// A notifier may be the one whose signal is being delivered when its socket
// goes away: switched off at once, freed once the event loop is back.
void retire(QSocketNotifier*& notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
    notifier = nullptr;
}
} // namespace

CurlEventLoop::CurlEventLoop()
{
    initialiseCurlOnce();
    _multi = curl_multi_init();
    curl_multi_setopt(_multi, CURLMOPT_SOCKETFUNCTION, &CurlEventLoop::_onSocket);
    curl_multi_setopt(_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(_multi, CURLMOPT_TIMERFUNCTION, &CurlEventLoop::_onTimer);
    curl_multi_setopt(_multi, CURLMOPT_TIMERDATA, this);
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, [this] { _act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlEventLoop::~CurlEventLoop()
{
    stop();
    for (auto& [socket, watch] : _watches) {
        retire(watch.read);
        retire(watch.write);
    }
    curl_multi_cleanup(_multi);
}

void CurlEventLoop::start(CURL* easy, std::function<void()> settled)
{
    _easy = easy;
    _settled = std::move(settled);
    curl_multi_add_handle(_multi, _easy);
}

void CurlEventLoop::stop()
{
    _settled = nullptr;
    _timer.stop();
    if (_easy) {
        // Closes the connection; curl reports its sockets as gone first.
        curl_multi_remove_handle(_multi, std::exchange(_easy, nullptr));
    }
}

int CurlEventLoop::_onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto* loop = static_cast<CurlEventLoop*>(self);
    if (what == CURL_POLL_REMOVE)
        loop->_unwatch(socket);
    else
        loop->_watch(socket, what);
    return 0;
}

int CurlEventLoop::_onTimer(CURLM*, long milliseconds, void* self)
{
    auto* loop = static_cast<CurlEventLoop*>(self);
    if (milliseconds < 0)
        loop->_timer.stop();
    else
        loop->_timer.start(int(std::min<long>(milliseconds, 24L * 24 * 3600 * 1000)));
    return 0;
}

void CurlEventLoop::_watch(curl_socket_t socket, int what)
{
    Watch& watch = _watches[socket];
    const bool wantsRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantsWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantsRead && !watch.read) {
        watch.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read);
        connect(watch.read, &QSocketNotifier::activated, this,
                [this, socket] { _act(socket, CURL_CSELECT_IN); });
    }
    if (wantsWrite && !watch.write) {
        watch.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write);
        // Left to curl to find out: it then reads before it writes, so that
        // a peer that answers early and closes (an error before the whole
        // upload) is heard rather than lost to the broken pipe.
        connect(watch.write, &QSocketNotifier::activated, this, [this, socket] { _act(socket, 0); });
    }
    if (watch.read)
        watch.read->setEnabled(wantsRead);
    if (watch.write)
        watch.write->setEnabled(wantsWrite);
}

void CurlEventLoop::_unwatch(curl_socket_t socket)
{
    const auto found = _watches.find(socket);
    if (found == _watches.end())
        return;
    retire(found->second.read);
    retire(found->second.write);
    _watches.erase(found);
}

void CurlEventLoop::_act(curl_socket_t socket, int events)
{
    if (!_easy)
        return;
    int running = 0;
    curl_multi_socket_action(_multi, socket, events, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(_multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == _easy)
            _result = message->data.result;
    if (_result) {
        _timer.stop();
        curl_multi_remove_handle(_multi, std::exchange(_easy, nullptr));
    }
    // Last: the owner may end this object's life in there.
    if (_settled) {
        const std::function<void()> settled = _settled;
        settled();
    }
}
