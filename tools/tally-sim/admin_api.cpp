#include "admin_api.h"

#include "sim_state.h"

#include <mutex>
#include <optional>
#include <string>

using nlohmann::ordered_json;

namespace {

constexpr int longestPauseMs = 60000;

void sendJson(httplib::Response& response, const ordered_json& body, int status = 200)
{
    response.status = status;
    response.set_content(body.dump(2, ' ', false, ordered_json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& response, const std::string& message)
{
    sendJson(response, ordered_json{{"error", message}}, 400);
}

// The arguments of an admin call: a JSON object in the body, with query
// parameters filling in what the body leaves out. Empty on a body that is
// not a JSON object.
std::optional<ordered_json> arguments(const httplib::Request& request)
{
    ordered_json args = ordered_json::object();
    if (!request.body.empty()) {
        args = ordered_json::parse(request.body, nullptr, false);
        if (!args.is_object())
            return std::nullopt;
    }
    for (const auto& [name, value] : request.params) {
        if (!args.contains(name))
            args[name] = value;
    }
    return args;
}

// A whole number given as a JSON number or as digits in a text, under its
// name or its alias.
std::optional<int> intArgument(const ordered_json& args, const char* name, const char* alias, int fallback)
{
    if (!args.contains(name))
        name = alias;
    if (!args.contains(name))
        return fallback;
    const auto& value = args[name];
    if (value.is_number_integer())
        return value.get<int>();
    if (value.is_string()) {
        try {
            std::size_t used = 0;
            const int number = std::stoi(value.get<std::string>(), &used);
            if (used == value.get<std::string>().size())
                return number;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// A text argument; empty when absent, nothing when it is not a text.
std::optional<std::string> textArgument(const ordered_json& args, const char* name)
{
    if (!args.contains(name))
        return std::string();
    if (!args[name].is_string())
        return std::nullopt;
    return args[name].get<std::string>();
}

ordered_json companiesJson(const SimData& data)
{
    ordered_json list = ordered_json::array();
    for (const auto& company : data.companies()) {
        list.push_back({{"name", company.name},
                        {"number", company.number},
                        {"starting_from", company.startingFrom},
                        {"ending_at", company.endingAt},
                        {"open", company.isOpen},
                        {"vouchers", company.voucherCount}});
    }
    return {{"data_path", data.dataPath()}, {"companies", list}};
}

} // namespace

AdminApi::AdminApi(SimState& state, std::function<void(int)> pause)
    : _simState(state), _pauseServer(std::move(pause))
{
}

void AdminApi::install(httplib::Server& server)
{
    server.Get("/__admin/state", [this](const auto&, auto& response) { _state(response); });
    server.Post("/__admin/fault/clear", [this](const auto&, auto& response) { _clearFaults(response); });
    server.Delete("/__admin/fault", [this](const auto&, auto& response) { _clearFaults(response); });
    server.Post("/__admin/fault",
                [this](const auto& request, auto& response) { _addFault(request, response); });
    server.Get("/__admin/companies", [this](const auto&, auto& response) { _companies(response); });
    server.Post("/__admin/companies",
                [this](const auto& request, auto& response) { _setCompanies(request, response); });
    server.Post("/__admin/pause", [this](const auto& request, auto& response) { _pause(request, response); });
    server.Get("/__admin/.*", [](const auto&, auto& response) { sendJson(response, {{"error", "no such path"}}, 404); });
    server.Post("/__admin/.*", [](const auto&, auto& response) { sendJson(response, {{"error", "no such path"}}, 404); });
}

void AdminApi::_state(httplib::Response& response)
{
    ordered_json state = _simState.stats.toJson();
    state["faults"] = _simState.faults.toJson();
    sendJson(response, state);
}

void AdminApi::_addFault(const httplib::Request& request, httplib::Response& response)
{
    const auto args = arguments(request);
    if (!args)
        return sendError(response, "the body is not a JSON object");
    const auto kindName = textArgument(*args, "kind");
    const auto kind = kindName ? SimFault::kindFromName(*kindName) : std::nullopt;
    if (!kind)
        return sendError(response, "unknown fault kind \"" + kindName.value_or("") + "\"");
    const auto match = textArgument(*args, "match");
    if (!match)
        return sendError(response, "match must be a text");

    SimFault fault;
    fault.kind = *kind;
    const auto count = intArgument(*args, "count", "remaining", 0);
    const auto milliseconds = intArgument(*args, "ms", "milliseconds", 0);
    const auto bytes = intArgument(*args, "bytes", "bytes", -1);
    if (!count || *count < 0 || !milliseconds || *milliseconds < 0 || !bytes || *bytes < -1)
        return sendError(response, "count, ms and bytes must be whole numbers, not negative");
    fault.remaining = *count;
    fault.milliseconds = *milliseconds;
    fault.bytes = *bytes;
    fault.match = *match;
    _simState.faults.add(std::move(fault));
    sendJson(response, {{"faults", _simState.faults.toJson()}});
}

void AdminApi::_clearFaults(httplib::Response& response)
{
    _simState.faults.clear();
    sendJson(response, {{"faults", _simState.faults.toJson()}});
}

void AdminApi::_companies(httplib::Response& response)
{
    std::lock_guard lock(_simState.dataMutex);
    sendJson(response, companiesJson(_simState.data));
}

void AdminApi::_setCompanies(const httplib::Request& request, httplib::Response& response)
{
    const auto args = arguments(request);
    if (!args)
        return sendError(response, "the body is not a JSON object");
    std::optional<std::vector<std::string>> open;
    if (args->contains("open")) {
        const auto& names = (*args)["open"];
        if (!names.is_array())
            return sendError(response, "\"open\" must be a list of company names");
        open.emplace();
        for (const auto& name : names) {
            if (!name.is_string())
                return sendError(response, "\"open\" must be a list of company names");
            open->push_back(name.get<std::string>());
        }
    }
    const auto dataPath = textArgument(*args, "data_path");
    if (!dataPath)
        return sendError(response, "data_path must be a text");
    std::lock_guard lock(_simState.dataMutex);
    if (open) {
        const auto unknown = _simState.data.setOpenCompanies(*open);
        if (!unknown.empty())
            return sendError(response, "no company named \"" + unknown.front() + "\"");
    }
    if (!dataPath->empty())
        _simState.data.setDataPath(*dataPath);
    sendJson(response, companiesJson(_simState.data));
}

void AdminApi::_pause(const httplib::Request& request, httplib::Response& response)
{
    const auto args = arguments(request);
    if (!args)
        return sendError(response, "the body is not a JSON object");
    const auto milliseconds = intArgument(*args, "ms", "milliseconds", 0);
    if (!milliseconds || *milliseconds < 1 || *milliseconds > longestPauseMs)
        return sendError(response, "ms must be a whole number from 1 to " + std::to_string(longestPauseMs));
    sendJson(response, {{"paused_ms", *milliseconds}});
    // Only the listening socket closes; this answer still goes out.
    _pauseServer(*milliseconds);
}
