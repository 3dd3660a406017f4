#include "services/addon/tdl_manager.h"

#include <QCoreApplication>

#include "core/addon/install_candidates.h"
#include "core/tally/tally_addon_contract.h"
#include "platform/tally_install_source.h"
#include "services/shell/app_settings.h"
#include "services/shell/diag_print.h"
#include "services/shell/file_logger.h"

TdlManager::TdlManager(std::unique_ptr<TallyInstallSource> source) : _source(std::move(source)) {}

TdlManager::~TdlManager() = default;

TdlManager& TdlManager::instance()
{
    if (_replacement)
        return *_replacement;
    static TdlManager manager(TallyInstallSource::system());
    return manager;
}

QString TdlManager::probeEndpoint() const
{
    if (_probeEndpoint)
        return *_probeEndpoint;
    try {
        return AppSettings::instance().tallyUrl();
    } catch (const std::exception&) {
        return defaultProbeEndpoint();
    }
}

void TdlManager::useInstance(TdlManager* manager)
{
    _replacement = manager;
}

void TdlManager::_log(const QString& message) const
{
    const QString line = QStringLiteral("[TdlManager] ") + message;
    if (_sink)
        _sink(line);
    else if (FileLogger* logger = FileLogger::instance())
        logger->log(line);
    else
        diagPrint(line);
}

QStringList TdlManager::_candidateDirs() const
{
    const QChar separator = _source->separator();
    const auto zentrikIn = [separator](QString base) {
        if (!base.endsWith(separator) && !base.endsWith(QLatin1Char('/')))
            base += separator;
        return base + QStringLiteral("Zentrik");
    };
    QStringList folders;
    const QString programData = qEnvironmentVariableIsSet("ProgramData")
                                    ? qEnvironmentVariable("ProgramData")
                                    : _source->defaultProgramData().value_or(QString());
    for (const QString& base :
         {programData, qEnvironmentVariable("APPDATA"), qEnvironmentVariable("LOCALAPPDATA")})
        if (!base.isEmpty())
            folders << zentrikIn(base);
    QString program = _programFolder;
    if (program.isEmpty() && QCoreApplication::instance())
        program = QCoreApplication::applicationDirPath();
    folders << zentrikIn(program);
    return folders;
}

QString TdlManager::_deployDir() const
{
    return _chosenDeployDir ? *_chosenDeployDir : _candidateDirs().first();
}

QString TdlManager::_deployPath() const
{
    return _deployDir() + _source->separator() + TallyAddonContract::fileName;
}

QString TdlManager::_iniPath(const QString& folder) const
{
    const QChar separator = _source->separator();
    if (folder.endsWith(separator) || folder.endsWith(QLatin1Char('/')))
        return folder + QLatin1String(InstallCandidates::iniFileName);
    return folder + separator + QLatin1String(InstallCandidates::iniFileName);
}
