#pragma once

#include <QString>

// The operator's settings: where the cloud service and its web site are, the
// names shown to the user and the add-on signing key. Read from one INI file
// (ZENTRIK_SETTINGS, else settings.ini beside the program, else the built-in
// defaults); ZENTRIK_API_BASE_URL, ZENTRIK_WEB_BASE_URL and ZENTRIK_TALLY_URL
// override the three addresses. Plain http is accepted only for loopback
// addresses, except for TallyPrime, which speaks nothing else.
class AppSettings
{
public:
    static constexpr const char* defaultApiBaseUrl = "https://api.zentrik.in";
    static constexpr const char* defaultWebBaseUrl = "https://zentrik.in";
    static constexpr const char* defaultWebSiteName = "zentrik.in";
    static constexpr const char* defaultTallyUrl = "http://localhost:9000";

    // The settings of this process, read on first use. Throws BridgeError for
    // a settings file that cannot be read or an address that is not allowed.
    static const AppSettings& instance();
    // Forgets the settings so the next instance() reads them again.
    static void resetForTesting();

    // Reads the settings from the environment and the files as described above.
    static AppSettings load();

    // A base address in its canonical form (no trailing slash), or BridgeError
    // naming the setting when it is not an https address, or an http address
    // of this PC (127.0.0.0/8, localhost, ::1).
    static QString checkedBaseUrl(const QString& url, const QString& settingName);
    // TallyPrime's address in its canonical form: http, a host, a port at
    // most, nothing else.
    static QString checkedTallyUrl(const QString& url);

    QString apiBaseUrl() const { return _apiBaseUrl; }
    QString webBaseUrl() const { return _webBaseUrl; }
    QString webSiteName() const { return _webSiteName; }
    // TallyPrime's XML server.
    QString tallyUrl() const { return _tallyUrl; }
    QString supportPhone() const { return _supportPhone; }
    QString addonSigningKey() const { return _addonSigningKey; }
    // The file the settings came from; empty when the defaults are in use.
    QString sourceFile() const { return _sourceFile; }

private:
    QString _apiBaseUrl;
    QString _webBaseUrl;
    QString _webSiteName;
    QString _tallyUrl;
    QString _supportPhone;
    QString _addonSigningKey;
    QString _sourceFile;
};
