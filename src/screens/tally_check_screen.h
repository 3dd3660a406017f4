#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QWidget>

#include "services/tally/tally_service.h"

class CheckRow;
class QTimer;
class SetupHeading;
class ZkButton;
class ZkTextButton;

// Step 2 of the setup: TallyPrime installed, open and answering, the add-on
// active. Checks by itself every few seconds until all three are fine, then
// lets the user go on to the companies.
class TallyCheckScreen : public QWidget
{
    Q_OBJECT

public:
    // How often the screen looks again by itself (tests shorten it).
    static inline std::chrono::milliseconds recheckEvery{6000};

    explicit TallyCheckScreen(const QString& phone, QWidget* parent = nullptr);

    bool checking() const { return _checking; }
    bool allFine() const;
    // Runs one check; nothing when one runs already.
    QCoro::Task<void> check(bool deploy = false);

private:
    QCoro::Task<void> _chooseFolder();
    void _continue();
    void _refresh();
    void _tick();

    TallyService _tally;
    QTimer* _timer;
    bool _checking = false;
    std::optional<bool> _found;
    QString _firstFolder;
    std::optional<bool> _answering;
    std::optional<bool> _addonActive;

    SetupHeading* _heading;
    CheckRow* _installed;
    CheckRow* _open;
    CheckRow* _addon;
    ZkButton* _continueButton;
    ZkButton* _checkAgain;
    ZkTextButton* _continueAnyway;
};
