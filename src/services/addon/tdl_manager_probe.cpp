#include <stdexcept>

#include "core/base/failure_text.h"
#include "core/tally/tally_addon_contract.h"
#include "services/addon/addon_download.h"
#include "services/addon/folder_picker.h"
#include "services/addon/tdl_manager.h"
#include "services/tally/tally_service.h"

namespace {
// No company is named, so TallyPrime answers for its current one.
const QByteArray probeRequest = "<ENVELOPE>"
                                "<HEADER>"
                                "<VERSION>1</VERSION>"
                                "<TALLYREQUEST>Export</TALLYREQUEST>"
                                "<TYPE>Data</TYPE>"
                                "<ID>ZK_GroupReport</ID>"
                                "</HEADER>"
                                "<BODY>"
                                "<DESC>"
                                "<STATICVARIABLES>"
                                "<SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>"
                                "</STATICVARIABLES>"
                                "</DESC>"
                                "</BODY>"
                                "</ENVELOPE>";
} // namespace

QCoro::Task<bool> TdlManager::verifyTdlLoaded()
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(probeEndpoint());
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    request.body = probeRequest;
    QString body;
    try {
        // The group report of a large company is long, and the marker may
        // come late in it; a bound keeps a runaway answer out of memory.
        const AddonDownload::File answer =
            co_await AddonDownload::exchange(request, probeLimit, 64 * 1024 * 1024);
        // TallyPrime may answer in its single-byte code page.
        body = TallyService::decodeAnswer(answer.bytes);
    } catch (const std::exception&) {
        co_return false;
    }
    if (TallyAddonContract::answerShowsAddonLoaded(body)) {
        _log(QStringLiteral("[TDL probe] ✅ TDL confirmed active — sync ready"));
        co_return true;
    }
    _log(QStringLiteral("[TDL probe] ⚠️  TDL NOT loaded — Tally response: ") + body.left(300));
    co_return false;
}

QCoro::Task<bool> TdlManager::pickAndSet()
{
    _log(QStringLiteral("Opening folder picker for manual Tally path selection..."));
    std::optional<QString> chosen;
    try {
        if (!_picker)
            throw std::runtime_error("no folder picker on this system");
        chosen = co_await _picker->pick(QStringLiteral("Select Tally Installation Folder"));
    } catch (...) {
        _log(QStringLiteral("Folder picker error: ") + FailureText::of(std::current_exception()));
        co_return false;
    }
    if (!chosen) {
        _log(QStringLiteral("Folder picker: cancelled by user"));
        co_return false;
    }
    co_return co_await setManualPath(*chosen);
}

QCoro::Task<bool> TdlManager::setManualPath(QString folder)
{
    if (!_holdsIni(folder)) {
        _log(QStringLiteral("❌ Invalid Tally path: Tally.ini not found at ") + folder);
        co_return false;
    }
    _log(QStringLiteral("User set Tally path: ") + folder);
    co_await _savePref(folder);
    try {
        co_await _deployTdl();
        co_await _patchTallyIni(folder);
    } catch (...) {
        _log(QStringLiteral("Error after manual path set: ") + FailureText::of(std::current_exception()));
        co_return false;
    }
    co_return true;
}
