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
    SingleInstance instance;
    if (!instance.claim())
        return 0;
    QObject::connect(&instance, &SingleInstance::raiseRequested, [] {
        if (PageHost* host = PageHost::root())
            if (auto* window = qobject_cast<CorvaneApp*>(host->window()))
                window->bringToFront();
    });
    Zk::apply(app, {QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("fonts")),
                    QStringLiteral("/usr/share/fonts/opentype/inter")});

    DialogFolderPicker folderPicker;
    TdlManager::instance().setFolderPicker(&folderPicker);
    QTimer::singleShot(0, [] { detach(AppStartup::run(), ErrorGuard::report); });
    return app.exec();
}
