#include <cstdio>

#include <QDir>
#include <QTimer>

#include "app/app_startup.h"
#include "app/corvane_app.h"
#include "app/guarded_application.h"
#include "app/single_instance.h"
#include "platform/memory_tuning.h"
#include "services/addon/tdl_manager.h"
#include "services/async/detach.h"
#include "services/shell/error_guard.h"
#include "ui/dialog_folder_picker.h"
#include "ui/zk.h"
#include "ui/zk_brand_mark.h"

int main(int argc, char** argv)
{
    MemoryTuning::apply();
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentrik Bridge"));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ZkBrandMark::image())));
    AppStartup::installEarlyMessageHandler();
    if (QApplication::arguments().contains(QStringLiteral("--quit"))) {
        if (!SingleInstance::askToQuit())
            std::fprintf(stdout, "Zentrik Bridge is not running.\n");
        return 0;
    }
    SingleInstance instance;
    if (!instance.claim())
        return 0;
    const auto window = [] {
        PageHost* host = PageHost::root();
        return host ? qobject_cast<CorvaneApp*>(host->window()) : nullptr;
    };
    QObject::connect(&instance, &SingleInstance::raiseRequested, [window] {
        if (CorvaneApp* open = window())
            open->bringToFront();
    });
    QObject::connect(&instance, &SingleInstance::quitRequested, [window] {
        if (CorvaneApp* open = window())
            open->quit();
        else
            QApplication::quit();
    });
    Zk::apply(app, {QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("fonts")),
                    QStringLiteral("/usr/share/fonts/opentype/inter")});

    DialogFolderPicker folderPicker;
    TdlManager::instance().setFolderPicker(&folderPicker);
    QTimer::singleShot(0, [] { detach(AppStartup::run(), ErrorGuard::report); });
    return app.exec();
}
