#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "services/cloud/api_service.h"
#include "services/shell/app_settings.h"
#include "services/shell/preferences.h"
#include "services/shell/sync_selection.h"
#include "support/services/temp_environment.h"
#include "support/ui/scripted_dialogs.h"
#include "ui/page_host.h"

// A screen under test: a private preferences folder, the settings pointed at
// the emulators (or at nothing), pre-answered dialogs, and the main window's
// page host, shown at the program's size.
class ScreenFixture
{
public:
    explicit ScreenFixture(const QString& cloudUrl = QStringLiteral("http://127.0.0.1:1"),
                           const QString& tallyUrl = QStringLiteral("http://127.0.0.1:1"))
    {
        _env.set("ZENTRIK_API_BASE_URL", cloudUrl.toUtf8());
        _env.set("ZENTRIK_TALLY_URL", tallyUrl.toUtf8());
        _env.unset("ZENTRIK_SETTINGS");
        _env.set("ZENTRIK_WEB_BASE_URL", "https://zentrik.example");
        _env.set("HOME", _env.path().toUtf8());
        _env.set("USERPROFILE", _env.path().toUtf8());
        _env.set("XDG_CONFIG_HOME", (_env.path() + QStringLiteral("/config")).toUtf8());
        resetProcessState();
        Dialogs::use(&dialogs);
        host.makeRoot();
        host.resize(920, 620);
        host.show();
    }

    ~ScreenFixture()
    {
        Dialogs::use(nullptr);
        host.replaceAll([] { return new QWidget; });
        resetProcessState();
    }

    static void resetProcessState()
    {
        ApiService::resetForTesting();
        Preferences::resetForTesting();
        AppSettings::resetForTesting();
        SyncSelection::resetForTesting();
    }

    template <typename Screen> Screen* page() const { return qobject_cast<Screen*>(host.top()); }

    // The page's widget of this name (any name when empty).
    template <typename T = QWidget> T* find(const QString& name = {}) const
    {
        return host.top() ? host.top()->findChild<T*>(name) : nullptr;
    }

    TempEnvironment& env() { return _env; }

    ScriptedDialogs dialogs;
    PageHost host;

private:
    TempEnvironment _env;
};
