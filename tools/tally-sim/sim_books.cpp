#include "sim_books.h"

#include <cctype>
#include <cstdio>

std::string SimBooks::_key(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

SimMaster& SimBooks::add(MasterKind kind, std::string name, bool builtIn)
{
    SimMaster& master = _masters[std::size_t(kind)].emplace_back();
    master.kind = kind;
    master.builtIn = builtIn;
    const std::int64_t masterId = ++_lastMasterId;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08llx", static_cast<unsigned long long>(masterId));
    master.data.set("Name", SimValue::string(name));
    master.data.set("GUID", SimValue::string(_companyGuid + suffix));
    master.data.set("MasterID", SimValue::integer(masterId));
    master.data.set("AlterID", SimValue::integer(++_lastAlterId));
    _byName[std::size_t(kind)][_key(name)] = &master;
    return master;
}

void SimBooks::touch(SimMaster& master)
{
    master.data.set("AlterID", SimValue::integer(++_lastAlterId));
}

void SimBooks::rename(SimMaster& master, std::string name)
{
    auto& index = _byName[std::size_t(master.kind)];
    index.erase(_key(master.name()));
    index[_key(name)] = &master;
    master.data.set("Name", SimValue::string(std::move(name)));
}

SimMaster* SimBooks::find(MasterKind kind, std::string_view name)
{
    const auto& index = _byName[std::size_t(kind)];
    const auto found = index.find(_key(name));
    return found == index.end() ? nullptr : found->second;
}

const SimMaster* SimBooks::find(MasterKind kind, std::string_view name) const
{
    return const_cast<SimBooks*>(this)->find(kind, name);
}
