#include "fault_injector.h"

void FaultInjector::add(SimFault fault)
{
    std::lock_guard lock(_mutex);
    _faults.push_back(std::move(fault));
}

void FaultInjector::clear()
{
    std::lock_guard lock(_mutex);
    _faults.clear();
}

std::optional<SimFault> FaultInjector::take(std::string_view requestBody)
{
    std::lock_guard lock(_mutex);
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if (!it->match.empty() && requestBody.find(it->match) == std::string_view::npos)
            continue;
        SimFault fault = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            _faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

nlohmann::ordered_json FaultInjector::toJson() const
{
    std::lock_guard lock(_mutex);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& fault : _faults) {
        nlohmann::ordered_json entry;
        entry["kind"] = SimFault::kindName(fault.kind);
        entry["remaining"] = fault.remaining;
        entry["match"] = fault.match;
        entry["milliseconds"] = fault.milliseconds;
        entry["bytes"] = fault.bytes;
        list.push_back(std::move(entry));
    }
    return list;
}
