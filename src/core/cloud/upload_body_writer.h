#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include <nlohmann/json.hpp>

// The body of an upload whose list arrives as records already written as
// JSON text: byte for byte what the whole document would dump to as one tree
// (compact, text outside ASCII as UTF-8 itself, invalid UTF-8 replaced), but
// built record by record, so that a list of tens of megabytes never becomes
// one tree. Pure work on values, safe on a worker thread.
class UploadBodyWriter
{
public:
    using Json = nlohmann::ordered_json;

    // head's members, then listKey with the records as its array. Throws
    // Json::parse_error when a record is not JSON.
    static QByteArray write(const Json& head, std::string_view listKey,
                            const std::vector<std::string>& records);

    // How every body of the cloud client is dumped.
    static std::string dump(const Json& value);
};
