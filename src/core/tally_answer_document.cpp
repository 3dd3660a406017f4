#include "core/tally_answer_document.h"

#include "core/bridge_error.h"

#include <QRegularExpression>

TallyAnswerDocument::TallyAnswerDocument(const QString& answer)
{
    if (answer.contains(QLatin1String("&#0")) || answer.contains(QLatin1String("&#x0"))) {
        static const QRegularExpression nulReference(QStringLiteral("&#(?:0+|x0+);"));
        _text = QString(answer).remove(nulReference).toStdString();
    } else {
        _text = answer.toStdString();
    }
    const pugi::xml_parse_result result =
        _document.load_buffer_inplace(_text.data(), _text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        throw BridgeError(QStringLiteral("Invalid XML from Tally: %1 at offset %2")
                              .arg(QString::fromUtf8(result.description()))
                              .arg(qint64(result.offset)));
}

bool TallyAnswerDocument::hasElement(const char* name) const
{
    bool found = false;
    forEachElement(name, [&found](pugi::xml_node) { found = true; });
    return found;
}
