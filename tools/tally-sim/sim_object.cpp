#include "sim_object.h"

#include "sim_text.h"

const SimValue* SimObject::value(std::string_view method) const
{
    for (const auto& [name, value] : _values) {
        if (sameText(name, method))
            return &value;
    }
    return nullptr;
}

SimValue* SimObject::value(std::string_view method)
{
    return const_cast<SimValue*>(static_cast<const SimObject*>(this)->value(method));
}

void SimObject::set(std::string_view method, SimValue value)
{
    if (SimValue* existing = this->value(method))
        *existing = std::move(value);
    else
        _values.emplace_back(std::string(method), std::move(value));
}

void SimObject::remove(std::string_view method)
{
    std::erase_if(_values, [&](const auto& entry) { return sameText(entry.first, method); });
}

std::string SimObject::text(std::string_view method) const
{
    const SimValue* found = value(method);
    return found ? found->text : std::string();
}

const std::vector<SimObject>* SimObject::list(std::string_view name) const
{
    for (const auto& [listName, objects] : _lists) {
        if (sameText(listName, name))
            return &objects;
    }
    return nullptr;
}

std::vector<SimObject>& SimObject::list(std::string_view name)
{
    for (auto& [listName, objects] : _lists) {
        if (sameText(listName, name))
            return objects;
    }
    return _lists.emplace_back(std::string(name), std::vector<SimObject>{}).second;
}
