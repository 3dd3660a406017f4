#pragma once

#include <QWidget>

// The screen of the set-up bridge, for as long as it is shown.
class BridgeHomeScreen : public QWidget
{
    Q_OBJECT

public:
    BridgeHomeScreen(const QString& bridgeId, const QString& pcName, bool firstRun,
                     QWidget* parent = nullptr);

    QString bridgeId() const { return _bridgeId; }
    QString pcName() const { return _pcName; }
    bool firstRun() const { return _firstRun; }

private:
    QString _bridgeId;
    QString _pcName;
    bool _firstRun;
};
