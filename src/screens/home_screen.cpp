#include "screens/home_screen.h"

#include <QVBoxLayout>

#include "ui/setup_frame.h"
#include "ui/setup_heading.h"

BridgeHomeScreen::BridgeHomeScreen(const QString& bridgeId, const QString& pcName, bool firstRun,
                                   QWidget* parent)
    : QWidget(parent), _bridgeId(bridgeId), _pcName(pcName), _firstRun(firstRun)
{
    setObjectName(QStringLiteral("homeScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SetupHeading(4, QStringLiteral("The Bridge is set up"),
                                       QStringLiteral("This PC is signed in as \"%1\".").arg(pcName)));
    auto* frame =
        new SetupFrame(4, {QStringLiteral("Signed in"), QStringLiteral("TallyPrime found"), pcName}, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}
