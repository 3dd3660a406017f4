#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class SetupHeading;
class ZkButton;
class ZkError;
class ZkTextButton;

// Step 1 of the setup: the owner's mobile number, then the code sent to it
// by SMS, and the business to sign in to when the number has several. On
// success the sign-in is kept and the Tally check takes over.
class LoginScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LoginScreen(QWidget* parent = nullptr);

    bool codeSent() const { return _codeSent; }
    bool busy() const { return _busy; }

private:
    QCoro::Task<void> _requestOtp();
    QCoro::Task<void> _verifyOtp();
    void _onMainAction();
    void _useDifferentNumber();
    void _setBusy(bool busy);
    void _setError(const QString& text);
    void _showStep();

    SetupHeading* _heading;
    QLabel* _fieldLabel;
    QWidget* _mobileBox;
    QLineEdit* _mobile;
    QLineEdit* _code;
    ZkError* _error;
    ZkButton* _main;
    ZkTextButton* _link;
    bool _codeSent = false;
    bool _busy = false;
};
