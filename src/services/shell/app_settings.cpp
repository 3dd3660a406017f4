#include "services/shell/app_settings.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>

#include "core/base/bridge_error.h"

namespace {
std::unique_ptr<AppSettings>& slot()
{
    static std::unique_ptr<AppSettings> settings;
    return settings;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QString settingsFilePath()
{
    const QString named = qEnvironmentVariable("ZENTRIK_SETTINGS");
    if (!named.isEmpty()) {
        if (!QFileInfo(named).isFile())
            throw BridgeError(QStringLiteral("Settings file %1 does not exist").arg(named));
        return named;
    }
    if (QCoreApplication::instance()) {
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("settings.ini"));
        if (QFileInfo(beside).isFile())
            return beside;
    }
    return {};
}
} // namespace

const AppSettings& AppSettings::instance()
{
    if (!slot())
        slot() = std::make_unique<AppSettings>(load());
    return *slot();
}

void AppSettings::resetForTesting()
{
    slot().reset();
}

QString AppSettings::checkedBaseUrl(const QString& text, const QString& settingName)
{
    QString trimmed = text.trimmed();
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw BridgeError(QStringLiteral("Setting %1 is not a web address: \"%2\"").arg(settingName, text));
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        throw BridgeError(QStringLiteral("Setting %1 must be a plain base address without query, fragment or "
                                         "user name: \"%2\"")
                              .arg(settingName, url.toDisplayString(QUrl::RemoveUserInfo)));
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()))
        throw BridgeError(
            QStringLiteral("Setting %1 must use https:// (plain http:// is allowed only for this PC's "
                           "loopback address): \"%2\"")
                .arg(settingName, text));
    return trimmed;
}

QString AppSettings::checkedTallyUrl(const QString& text)
{
    QString trimmed = text.trimmed();
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("http") || url.host().isEmpty() ||
        !url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        throw BridgeError(
            QStringLiteral(
                "Setting tally_url must be TallyPrime's address such as http://localhost:9000: \"%1\"")
                .arg(text));
    return trimmed;
}

AppSettings AppSettings::load()
{
    AppSettings settings;
    settings._apiBaseUrl = QString::fromLatin1(defaultApiBaseUrl);
    settings._webBaseUrl = QString::fromLatin1(defaultWebBaseUrl);
    settings._webSiteName = QString::fromLatin1(defaultWebSiteName);
    settings._tallyUrl = QString::fromLatin1(defaultTallyUrl);

    settings._sourceFile = settingsFilePath();
    if (!settings._sourceFile.isEmpty()) {
        QSettings file(settings._sourceFile, QSettings::IniFormat);
        if (file.status() != QSettings::NoError)
            throw BridgeError(QStringLiteral("Settings file %1 cannot be read").arg(settings._sourceFile));
        const auto read = [&file](const char* key, QString& target) {
            const QVariant value = file.value(QLatin1String(key));
            if (value.isValid())
                target = value.toString().trimmed();
        };
        read("api_base_url", settings._apiBaseUrl);
        read("web_base_url", settings._webBaseUrl);
        read("web_site_name", settings._webSiteName);
        read("tally_url", settings._tallyUrl);
        read("support_phone", settings._supportPhone);
        read("addon_signing_key", settings._addonSigningKey);
    }

    const QString apiOverride = qEnvironmentVariable("ZENTRIK_API_BASE_URL");
    if (!apiOverride.isEmpty())
        settings._apiBaseUrl = apiOverride;
    const QString webOverride = qEnvironmentVariable("ZENTRIK_WEB_BASE_URL");
    if (!webOverride.isEmpty())
        settings._webBaseUrl = webOverride;

    const QString tallyOverride = qEnvironmentVariable("ZENTRIK_TALLY_URL");
    if (!tallyOverride.isEmpty())
        settings._tallyUrl = tallyOverride;

    settings._apiBaseUrl = checkedBaseUrl(settings._apiBaseUrl, QStringLiteral("api_base_url"));
    settings._tallyUrl = checkedTallyUrl(settings._tallyUrl);
    settings._webBaseUrl = checkedBaseUrl(settings._webBaseUrl, QStringLiteral("web_base_url"));
    return settings;
}
