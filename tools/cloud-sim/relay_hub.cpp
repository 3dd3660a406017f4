#include "relay_hub.h"

RelayHub::RelayHub(CloudStore& store, bool realtimeEnabled) : _store(store), _realtimeEnabled(realtimeEnabled)
{
}

RelayHub::~RelayHub()
{
    stop();
}

void RelayHub::start()
{
    _highestJobId = _store.highestRelayJobId();
    _poller = std::thread([this] { _poll(); });
}

void RelayHub::stop()
{
    {
        std::lock_guard lock(_mutex);
        _state.stopping = true;
        _changed.notify_all();
    }
    if (_poller.joinable())
        _poller.join();
}

void RelayHub::_poll()
{
    State seen = state();
    while (!seen.stopping) {
        seen = waitForChange(seen, std::chrono::milliseconds(250));
        std::int64_t highest = 0;
        try {
            highest = _store.highestRelayJobId();
        } catch (const std::exception&) {
            continue; // the file is busy; look again next round
        }
        if (highest != _highestJobId) {
            _highestJobId = highest;
            jobsChanged();
        }
    }
}

void RelayHub::jobsChanged()
{
    std::lock_guard lock(_mutex);
    ++_state.jobs;
    _changed.notify_all();
}

void RelayHub::requestReconnect()
{
    std::lock_guard lock(_mutex);
    ++_state.reconnects;
    _changed.notify_all();
}

bool RelayHub::realtimeEnabled()
{
    std::lock_guard lock(_mutex);
    return _realtimeEnabled;
}

void RelayHub::setRealtimeEnabled(bool enabled)
{
    std::lock_guard lock(_mutex);
    if (_realtimeEnabled == enabled)
        return;
    _realtimeEnabled = enabled;
    ++_state.switches;
    _changed.notify_all();
}

RelayHub::State RelayHub::state()
{
    std::lock_guard lock(_mutex);
    return _state;
}

RelayHub::State RelayHub::waitForChange(const State& seen, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, timeout, [&] { return !(_state == seen); });
    return _state;
}
