#include "core/cloud/upload_body_writer.h"

namespace {
void append(QByteArray& out, const std::string& text)
{
    out.append(text.data(), qsizetype(text.size()));
}
} // namespace

std::string UploadBodyWriter::dump(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QByteArray UploadBodyWriter::write(const Json& head, std::string_view listKey,
                                   const std::vector<std::string>& records)
{
    std::string headText = dump(head.is_object() ? head : Json::object());
    headText.pop_back(); // the closing brace: the list follows the head's members
    const std::string keyText = dump(Json(std::string(listKey)));
    qsizetype size = qsizetype(headText.size() + keyText.size()) + 8;
    for (const std::string& record : records)
        size += qsizetype(record.size()) + 1;
    QByteArray out;
    // Records come out as long as they went in, give or take an escape.
    out.reserve(size + size / 64);
    append(out, headText);
    if (headText.size() > 1)
        out.append(',');
    append(out, keyText);
    out.append(":[");
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            out.append(',');
        // Through a tree record by record, so that numbers and escapes come
        // out exactly as the whole tree would write them.
        append(out, dump(Json::parse(records[i])));
    }
    out.append("]}");
    return out;
}
