#include "core/values/time_words.h"

QString TimeWords::ago(const QDateTime& at, const QDateTime& now)
{
    const qint64 seconds = at.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    const QDateTime local = at.toLocalTime();
    const QString hm = local.toString(QStringLiteral("HH:mm"));
    if (seconds < 20 * 3600 && local.date().day() == now.toLocalTime().date().day())
        return QStringLiteral("at ") + hm;
    return QStringLiteral("on %1/%2 at %3").arg(local.date().day()).arg(local.date().month()).arg(hm);
}

QString TimeWords::capitalised(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

std::optional<QDateTime> TimeWords::cloudTime(const QString& text)
{
    QString value = text.trimmed();
    if (value.isEmpty() || value.startsWith(QStringLiteral("1970")))
        return std::nullopt;
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value[blank] = QLatin1Char('T');
    value += QLatin1Char('Z');
    const QDateTime read = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!read.isValid())
        return std::nullopt;
    return read.toLocalTime();
}
