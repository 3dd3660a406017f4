#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include "core/tally/tally_company_info.h"
#include "services/tally/tally_service.h"

class CompanyLine;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SetupHeading;
class ZkButton;
class ZkCard;
class ZkError;
class ZkTextButton;

// Step 3 of the setup: the PC's name and the companies open in TallyPrime
// to sync. Starting hands over to the home screen, which makes the first
// copy of every ticked company.
class CompanySetupScreen : public QWidget
{
    Q_OBJECT

public:
    explicit CompanySetupScreen(QWidget* parent = nullptr);

    bool looking() const { return _looking; }
    QStringList tickedNames() const;
    QCoro::Task<void> refreshCompanies();
    QCoro::Task<void> loadAlreadySynced();

private:
    QCoro::Task<void> _connect();
    QCoro::Task<void> _logout();
    QList<TallyCompanyInfo> _openCompanies() const;
    void _toggle(const QString& name);
    void _toggleAll();
    void _tickAlreadySynced();
    void _rebuildRows();
    void _refresh();

    TallyService _tally;
    QList<TallyCompanyInfo> _companies;
    bool _looking = true;
    bool _connecting = false;
    bool _lookFailed = false;
    QString _startError;
    QSet<QString> _ticked;
    QSet<QString> _alreadySynced;

    QLineEdit* _pcName;
    QLabel* _status;
    ZkTextButton* _lookAgain;
    ZkCard* _lookingCard;
    ZkCard* _listCard;
    ZkCard* _emptyCard;
    QLabel* _emptyText;
    QLabel* _closedNote;
    ZkError* _error;
    ZkButton* _start;
    ZkTextButton* _signOut;
    QLabel* _note;
    CompanyLine* _allRow = nullptr;
    QList<CompanyLine*> _rows;
};
