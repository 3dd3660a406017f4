#pragma once

#include <optional>

#include <QDateTime>
#include <QWidget>

#include "services/runtime/sync_status.h"

class QHBoxLayout;
class ZkButton;
class ZkDotLabel;
class ZkElidedLabel;
class ZkProgress;
class QLabel;
class QToolButton;

// One company of this PC on the home screen: its name, its sync state and
// what can be done with it right now.
class CompanyRow : public QWidget
{
    Q_OBJECT

public:
    struct State
    {
        QString name;
        bool open = false;
        bool on = false;
        std::optional<SyncStatus> status;
        std::optional<QDateTime> lastSync;
        bool live = false;
        bool lineAbove = true;
        QDateTime now;
    };

    static constexpr int actionsWidth = 150;

    explicit CompanyRow(QWidget* parent = nullptr);

    void show(const State& state);
    QString name() const { return _state.name; }
    // What the status cell says (its dot label or progress text).
    QString statusText() const;

signals:
    void turnOn(const QString& name);
    void syncNow(const QString& name);
    void fullSync(const QString& name);
    void stopSyncing(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State _state;
    ZkElidedLabel* _name;
    ZkDotLabel* _dot;
    QWidget* _progressCell;
    ZkProgress* _progress;
    QLabel* _percent;
    ZkButton* _turnOn;
    ZkButton* _sync;
    ZkButton* _more;
};
