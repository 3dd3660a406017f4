#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QStringList>

class FolderPicker;
class TallyInstallSource;

// Prepares TallyPrime for the bridge: finds its installations, places the
// add-on file zk_sync.tdl in a folder of the bridge's own, names it in every
// Tally.ini and checks that TallyPrime loaded it. Everything here is
// best-effort: it logs what went wrong and never fails its caller.
class TdlManager
{
public:
    using LogSink = std::function<void(const QString&)>;

    static constexpr std::chrono::milliseconds registryLimit{5000};
    static constexpr std::chrono::milliseconds processLimit{6000};
    static constexpr std::chrono::milliseconds downloadLimit{15000};
    static constexpr std::chrono::milliseconds probeLimit{8000};
    // A downloaded add-on beyond this is refused unread.
    static constexpr qsizetype maxDownloadBytes = 1024 * 1024;
    static QString defaultProbeEndpoint() { return QStringLiteral("http://127.0.0.1:9000"); }

    explicit TdlManager(std::unique_ptr<TallyInstallSource> source);
    ~TdlManager();

    // The program's one manager, on the operating system's own sources,
    // unless another was put in its place.
    static TdlManager& instance();
    // Puts a manager in the place of the program's own (tests, on a private
    // world); nullptr gives the program's own back.
    static void useInstance(TdlManager* manager);

    QCoro::Task<void> checkAndDeploy();
    QCoro::Task<bool> verifyTdlLoaded();
    QCoro::Task<bool> pickAndSet();
    QCoro::Task<bool> setManualPath(QString folder);
    QCoro::Task<std::optional<QString>> getSavedPath();

    // What an operator's status view shows.
    QCoro::Task<QStringList> findInstallations() { return _findAllTallyPaths(); }
    QString deployPath() const { return _deployPath(); }
    QStringList addonFolders() const { return _candidateDirs(); }

    // The dialog the screens provide; without one, pickAndSet answers no.
    void setFolderPicker(FolderPicker* picker) { _picker = picker; }
    // Where lines go: the log file (standard output before it is open).
    void setLogSink(LogSink sink) { _sink = std::move(sink); }
    // Where the probe asks: the settings' TallyPrime address unless set.
    void setProbeEndpoint(QString endpoint) { _probeEndpoint = std::move(endpoint); }
    QString probeEndpoint() const;
    // The bundled add-on; the program's resource unless set.
    void setAssetPath(QString path) { _assetPath = std::move(path); }
    // The folder of the running program, the last add-on folder's base.
    void setProgramFolder(QString folder) { _programFolder = std::move(folder); }

private:
    void _log(const QString& message) const;

    // Installation search.
    QCoro::Task<QStringList> _findAllTallyPaths();
    QCoro::Task<void> _savePref(QString path);
    bool _holdsIni(const QString& folder) const;
    QString _iniPath(const QString& folder) const;
    QStringList _candidateDirs() const;
    QString _deployDir() const;
    QString _deployPath() const;

    // Deployment.
    QCoro::Task<void> _deployTdl();
    QCoro::Task<std::optional<QString>> _fetchFromServer();
    QString _loadAsset() const;
    QCoro::Task<bool> _isCurrent(QString file, int version);
    static int _extractVersion(const QString& text);
    QCoro::Task<void> _patchAllTallyIni(QString folder);
    QCoro::Task<void> _patchTallyIni(QString folder);

    std::unique_ptr<TallyInstallSource> _source;
    FolderPicker* _picker = nullptr;
    LogSink _sink;
    std::optional<QString> _probeEndpoint;
    QString _assetPath;
    QString _programFolder;
    std::optional<QString> _chosenDeployDir;

    static inline TdlManager* _replacement = nullptr;

    friend class TdlManagerTestAccess;
};
