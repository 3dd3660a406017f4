// Renders the brand mark into the PNG sizes the program and its installer
// use: brand-icons FOLDER
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include "ui/zk_brand_mark.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: brand-icons FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const int size : {16, 32, 48, 256, 512}) {
        const QString file = folder.filePath(QStringLiteral("zentrik-icon-%1.png").arg(size));
        if (!ZkBrandMark::render(size).save(file)) {
            std::fprintf(stderr, "brand-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
