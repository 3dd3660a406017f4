/*
 * Drives a two-step sign-in form: first a mobile number, then the SMS code. Both steps share one
 * widget, one main button and one link whose meaning flips with _codeSent. _showStep relabels the
 * form and shows the field for the current step, _setBusy blocks new requests while one is in
 * flight, and _setError shows or hides the single error line. The requests run as detached
 * coroutines that check whether the screen still exists after each wait. A verified sign-in, after
 * an optional choice of business, is stored and the screen hands over to the Tally check.
 */
#include "screens/login_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/base/api_exception.h"
#include "core/base/failure_text.h"
#include "core/cloud/sign_in_answer.h"
#include "screens/screen_routes.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/cloud/sign_in_store.h"
#include "services/runtime/activity_log.h"
#include "services/shell/app_settings.h"
#include "services/shell/error_guard.h"
#include "services/shell/machine_identity.h"
#include "services/shell/preferences.h"
#include "ui/dialogs.h"
#include "ui/setup_frame.h"
#include "ui/setup_heading.h"
#include "ui/zk.h"
#include "ui/zk_button.h"
#include "ui/zk_error.h"
#include "ui/zk_label.h"
#include "ui/zk_text_button.h"

namespace {
// Counts digits anywhere in the text and ignores spaces, dashes and other marks, so "98765 43210"
// counts 10, while the number itself is sent as typed apart from trimming.
qsizetype digitCount(const QString& text)
{
    qsizetype digits = 0;
    for (const QChar c : text)
        if (c.isDigit())
            ++digits;
    return digits;
}

// What a failed request shows: the service's own words, or the failure's
// text form behind "Error: ".
QString errorLine(const std::exception_ptr& failure)
{
    // Rethrowing is how the type held in an exception_ptr is tested; ApiException is caught first
    // so the service's message wins over the generic text.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("Error: ") + FailureText::of(failure);
    }
}
} // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginScreen"));
    const AppSettings& settings = AppSettings::instance();

    // The form is built in its own widget so SetupFrame can wrap it with the step number and the
    // footer note.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _heading = new SetupHeading(1, QString(), QString());
    column->addWidget(_heading);
    column->addSpacing(24);

    _fieldLabel = ZkLabel::make(QString(), 13, Zk::text(), Zk::semibold);
    _fieldLabel->setObjectName(QStringLiteral("fieldLabel"));
    column->addWidget(_fieldLabel);
    column->addSpacing(6);

    // "+91" sits inside the field as a fixed prefix; it is never part of
    // the number sent.
    _mobile = new QLineEdit;
    _mobile->setObjectName(QStringLiteral("mobileField"));
    _mobile->setPlaceholderText(QStringLiteral("10-digit mobile"));
    _mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The 34-pixel left margin keeps typed digits clear of the "+91" label placed at x 11 over the
    // field.
    _mobile->setTextMargins(34, 0, 0, 0);
    _mobile->setMinimumHeight(38);
    _mobile->setFont(Zk::font(14));
    auto* prefix = ZkLabel::make(QStringLiteral("+91"), 14, Zk::slate(), 500);
    prefix->setObjectName(QStringLiteral("mobilePrefix"));
    prefix->setParent(_mobile);
    prefix->move(11, 0);
    prefix->setFixedHeight(38);
    // Clicks pass through the prefix label to the field beneath, so clicking on "+91" still
    // focuses the input.
    prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    _mobileBox = _mobile;
    column->addWidget(_mobile);

    _code = new QLineEdit;
    _code->setObjectName(QStringLiteral("codeField"));
    _code->setPlaceholderText(QStringLiteral("••••••"));
    // The length limit and the validator together accept at most six digits, and an empty field is
    // allowed while typing.
    _code->setMaxLength(6);
    _code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), _code));
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    _code->setMinimumHeight(38);
    QFont spaced = Zk::font(16, Zk::semibold);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    _code->setFont(spaced);
    column->addWidget(_code);

    column->addSpacing(12);
    _error = new ZkError;
    _error->setObjectName(QStringLiteral("loginError"));
    column->addWidget(_error);
    column->addSpacing(4);

    _main = new ZkButton(QString());
    _main->setObjectName(QStringLiteral("mainButton"));
    _main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addSpacing(12);
    column->addWidget(_main);
    column->addSpacing(10);

    _link = new ZkTextButton(QString());
    _link->setObjectName(QStringLiteral("linkButton"));
    column->addWidget(_link, 0, Qt::AlignLeft);

    auto* frame =
        new SetupFrame(1, {}, content,
                       QStringLiteral("The Bridge runs on the PC that has TallyPrime and sends a secure "
                                      "copy of your books to Zentrik. Nothing connects into this PC."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    // Enter in either field runs the same request as the main button, but only while idle and only
    // for that field's own step.
    connect(_main, &QAbstractButton::clicked, this, &LoginScreen::_onMainAction);
    connect(_mobile, &QLineEdit::returnPressed, this, [this] {
        if (!_busy && !_codeSent)
            detach(_requestOtp(), ErrorGuard::report);
    });
    connect(_code, &QLineEdit::returnPressed, this, [this] {
        if (!_busy && _codeSent)
            detach(_verifyOtp(), ErrorGuard::report);
    });
    // The website address is captured once here; in the number step the link opens the
    // registration page, and in the code step it goes back to the number.
    connect(_link, &QAbstractButton::clicked, this, [this, web = settings.webBaseUrl()] {
        if (_codeSent)
            _useDifferentNumber();
        else
            detach(ActivityLog::openUrl(QUrl(web + QStringLiteral("/register.php"))), ErrorGuard::report);
    });
    // Puts the number step in place and hides the error line, which starts empty.
    _showStep();
    _setError({});
    // The zero-delay timer sets focus once control returns to the event loop, after the
    // constructor has finished and the screen has been placed.
    QTimer::singleShot(0, _mobile, qOverload<>(&QWidget::setFocus));
}

// Called whenever _codeSent changes; the code-step heading repeats the trimmed number from the
// mobile field, which stays filled while hidden.
void LoginScreen::_showStep()
{
    const AppSettings& settings = AppSettings::instance();
    if (!_codeSent) {
        _heading->set(QStringLiteral("Sign in"),
                      QStringLiteral("Use the owner's mobile number — the one you registered on ") +
                          settings.webSiteName() + QStringLiteral(". Staff use the phone app."));
        _fieldLabel->setText(QStringLiteral("Mobile number"));
        _main->setText(QStringLiteral("Send code"));
        _link->setText(QStringLiteral("New to Zentrik? Create your account on ") + settings.webSiteName());
    } else {
        _heading->set(QStringLiteral("Enter the code"), QStringLiteral("We sent a 6-digit code by SMS to ") +
                                                            _mobile->text().trimmed() + QStringLiteral("."));
        _fieldLabel->setText(QStringLiteral("6-digit code"));
        _main->setText(QStringLiteral("Verify and continue"));
        _link->setText(QStringLiteral("Use a different number"));
    }
    _mobile->setVisible(!_codeSent);
    _code->setVisible(_codeSent);
    _main->updateGeometry();
    _link->updateGeometry();
    (_codeSent ? _code : _mobile)->setFocus();
}

// _busy is the flag the Enter handlers and _onMainAction test, so setting it stops a second
// request; the link is disabled too, so the step cannot change mid-request.
void LoginScreen::_setBusy(bool busy)
{
    _busy = busy;
    _main->setBusy(busy);
    _link->setEnabled(!busy);
}

void LoginScreen::_setError(const QString& text)
{
    _error->setMessage(text);
    _error->setVisible(!text.isEmpty());
}

void LoginScreen::_onMainAction()
{
    if (_busy)
        return;
    if (_codeSent)
        detach(_verifyOtp(), ErrorGuard::report);
    else
        detach(_requestOtp(), ErrorGuard::report);
}

// Keeps the typed number but clears the code, so an old code is not sent with a new number.
void LoginScreen::_useDifferentNumber()
{
    _codeSent = false;
    _setError({});
    _code->clear();
    _showStep();
}

// Rejects a number with fewer than ten digits before any network call; otherwise marks the screen
// busy, clears the old error and awaits the request.
QCoro::Task<void> LoginScreen::_requestOtp()
{
    const QString phone = _mobile->text().trimmed();
    if (digitCount(phone) < 10) {
        _setError(QStringLiteral("Enter a valid mobile number."));
        co_return;
    }
    _setBusy(true);
    _setError({});
    // The screen can be deleted while the request is awaited, for example by a route change; the
    // QPointer is then null and the method returns without touching members.
    QPointer<LoginScreen> self(this);
    std::exception_ptr failure;
    try {
        co_await ApiService::otpRequest(phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // On failure the number step stays, with the error shown; on success the screen moves to the
    // code step. Busy is cleared in both cases.
    if (failure) {
        _setError(errorLine(failure));
    } else {
        _codeSent = true;
        _showStep();
    }
    _setBusy(false);
}

// Sends the number and code with any stored bridge_id, account_id and pc_name plus the machine
// GUID; each optional is passed through exactly as read.
QCoro::Task<void> LoginScreen::_verifyOtp()
{
    const QString phone = _mobile->text().trimmed();
    const QString code = _code->text().trimmed();
    if (code.size() < 4) {
        _setError(QStringLiteral("Enter the 6-digit code."));
        co_return;
    }
    _setBusy(true);
    _setError({});
    QPointer<LoginScreen> self(this);
    std::exception_ptr failure;
    try {
        Preferences& preferences = Preferences::instance();
        const std::optional<QString> bridgeId = preferences.get(QStringLiteral("bridge_id"));
        const std::optional<QString> accountId = preferences.get(QStringLiteral("account_id"));
        const std::optional<QString> pcName = preferences.get(QStringLiteral("pc_name"));
        const std::optional<QString> guid = co_await MachineIdentity::machineGuid();
        const ApiService::Json verified =
            co_await ApiService::otpVerifyBridge(phone, code, accountId, bridgeId, guid, pcName);
        SignInAnswer answer = SignInAnswer::read(verified);
        // When the number has several businesses, the answer carries memberships and a select
        // token; the owner picks one, and the answer from the selection request replaces the
        // first.
        if (answer.needsSelection) {
            QList<Dialogs::Choice> choices;
            for (const SignInAnswer::Membership& membership : answer.memberships)
                choices.append({membership.accountId, membership.label});
            const QString title = QStringLiteral("Choose a business");
            const QString line = QStringLiteral("This PC will send the books of the business you pick.");
            const std::optional<QString> chosen =
                co_await Dialogs::instance().choose(self, title, line, choices);
            // Closing the chooser without a pick ends quietly: busy is cleared, no error is shown,
            // and the code step stays so Verify can be pressed again.
            if (!chosen) {
                if (self)
                    _setBusy(false);
                co_return;
            }
            const ApiService::Json selected =
                co_await ApiService::otpSelectBridge(answer.selectToken, *chosen, bridgeId, guid, pcName);
            answer = SignInAnswer::read(selected);
        }
        // The sign-in is stored before routing, and routing happens only if the screen still
        // exists; it replaces this screen with the Tally check for the same number.
        co_await SignInStore::keep(answer);
        if (self)
            ScreenRoutes::toTallyCheck(self, phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _setError(errorLine(failure));
    _setBusy(false);
}
