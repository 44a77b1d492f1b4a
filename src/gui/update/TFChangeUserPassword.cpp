/*
 * Changes the login stored on a device over HTTPS. The old user and password come prefilled from
 * the factory login file in the application folder; the user types a new user, a new password and
 * the device's address. Btn_OKClick runs the steps in order: CheckData, normalising the address, a
 * ping, a certificate probe, trustCertificate, then a JSON post that authenticates with the old
 * login against the fingerprint just accepted. Every network step runs in the background between
 * setBusy(true) and setBusy(false), and reject does nothing while busy. Only an HTTP status below
 * 400 closes the dialog with accept.
 */
#include "gui/update/TFChangeUserPassword.h"

#include "core/common/checks.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/update/device_trust.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/BackgroundTask.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/RevealToggle.h"
#include "gui/widgets/TitlePanel.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmoran::gui {

namespace {

// Creates a named line edit and, below, a named label as children of the given parent.
QLineEdit *edit(QWidget *parent, const char *name) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QLabel *label(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TFChangeUserPassword::TFChangeUserPassword(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_pinger(std::make_shared<update::IcmpPinger>()) {
    QVBoxLayout *v = nullptr;
    // v starts null and is filled by beginDialog with the body layout that the rest of the
    // constructor adds to.
    m_title =
        beginDialog(this, "TFChangeUserPassword", QString::fromStdString(ctx.profile.softwareCode), v, 10);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 0);
    body->setSpacing(2);
    L_Notice1 = label(this, "L_Notice1");
    L_Notice2 = label(this, "L_Notice2");
    QFont bold = L_Notice1->font();
    bold.setBold(true);
    L_Notice1->setFont(bold);
    L_Notice1->setStyleSheet("color: #b00000;");
    // The box keeps its size: a longer translation wraps.
    L_Notice1->setWordWrap(true);
    L_Notice2->setWordWrap(true);
    body->addWidget(L_Notice1);
    body->addWidget(L_Notice2);

    // The factory login is a setting of the installation, not part of the program.
    m_factory = update::FactoryLogin::read(ctx.folders.app / update::FactoryLogin::kFileName);
    E_Old_User = edit(this, "E_Old_User");
    // The old login comes prefilled from the file that was read, so usually only the new login has
    // to be typed; Set_Lang names the same pair in the notice.
    E_Old_User->setText(QString::fromStdString(m_factory.user));
    E_Old_Pwd = edit(this, "E_Old_Pwd");
    E_Old_Pwd->setText(QString::fromStdString(m_factory.password));
    E_New_User = edit(this, "E_New_User");
    E_New_Pwd = edit(this, "E_New_Pwd");
    E_Ip_Address = edit(this, "E_Ip_Address");
    E_Ip_Address->setText("192.168.2.205");
    L_Old_User = label(this, "L_Old_User");
    L_Old_Pwd = label(this, "L_Old_Pwd");
    L_New_User = label(this, "L_New_User");
    L_New_Pwd = label(this, "L_New_Pwd");
    L_Ip_Address = label(this, "L_Ip_Address");

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(L_Old_User, 0, 0);
    grid->addWidget(E_Old_User, 0, 1);
    grid->addWidget(L_New_User, 0, 3);
    grid->addWidget(E_New_User, 0, 4);
    grid->addWidget(L_Old_Pwd, 1, 0);
    // The grid gets the wrapper that withRevealToggle returns, not the password edit itself.
    grid->addWidget(withRevealToggle(E_Old_Pwd, "Btn_Reveal_Old_Pwd", ctx.tr(3223)), 1, 1);
    grid->addWidget(L_New_Pwd, 1, 3);
    grid->addWidget(withRevealToggle(E_New_Pwd, "Btn_Reveal_New_Pwd", ctx.tr(3223)), 1, 4);
    grid->addWidget(L_Ip_Address, 2, 0);
    grid->addWidget(E_Ip_Address, 2, 1);
    // Column 2 is an empty gap between the old and new columns; only the edit columns 1 and 4 take
    // extra width.
    grid->setColumnMinimumWidth(2, 12);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    body->addLayout(grid);
    v->addLayout(body);
    v->addStretch(1);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    // Enter in the address box must not change the device's login: no button acts on Enter.
    for (QPushButton *b : {Btn_OK, Btn_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Btn_OK, &QPushButton::clicked, this, &TFChangeUserPassword::Btn_OKClick);

    setFixedSize(497, 257);
    // Set_Lang is registered with the context under the dialog's name and is also called once here
    // for the first texts.
    ctx.registerLanguageWindow("TFChangeUserPassword", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFChangeUserPassword::Set_Lang() {
    setWindowTitle(m_ctx.tr(3200));
    m_title->setSubtitle(m_ctx.tr(3201));
    Btn_OK->setText(m_ctx.tr(3202));
    Btn_Cancel->setText(m_ctx.tr(3203));
    Btn_OK->setToolTip(m_ctx.tr(3204));
    Btn_Cancel->setToolTip(m_ctx.tr(3205));
    L_Notice1->setText(m_ctx.tr(3206));
    // The text names the built-in factory login; the one in force is named instead.
    const update::FactoryLogin builtIn;
    L_Notice2->setText(QString::fromStdString(text::replaceAll(
        m_ctx.text(3207), builtIn.user + "/" + builtIn.password, m_factory.user + "/" + m_factory.password)));
    L_Old_User->setText(m_ctx.tr(3208));
    E_Old_User->setToolTip(m_ctx.tr(3209));
    L_Old_Pwd->setText(m_ctx.tr(3210));
    E_Old_Pwd->setToolTip(m_ctx.tr(3211));
    L_New_User->setText(m_ctx.tr(3212));
    E_New_User->setToolTip(m_ctx.tr(3213));
    L_New_Pwd->setText(m_ctx.tr(3214));
    E_New_Pwd->setToolTip(m_ctx.tr(3215));
    L_Ip_Address->setText(m_ctx.tr(3216));
    E_Ip_Address->setToolTip(m_ctx.tr(3217));
}

bool TFChangeUserPassword::CheckData() {
    int error = 0;
    // The first failing check wins, in the order new user, new password, address. A field of only
    // blanks counts as empty. The old fields are not checked.
    if (text::trim(E_New_User->text().toStdString()).empty())
        error = 3218;
    else if (text::trim(E_New_Pwd->text().toStdString()).empty())
        error = 3219;
    else if (!checks::isDottedIPv4(E_Ip_Address->text().toStdString()))
        error = 3220;
    if (error) {
        m_ctx.prompts.error(m_ctx.text(error));
        // The error code picks the field to focus: with a user filled in and "  " as the password,
        // the code is 3219 and E_New_Pwd gets the focus.
        QLineEdit *atFault = error == 3218 ? E_New_User : error == 3219 ? E_New_Pwd : E_Ip_Address;
        atFault->setFocus(Qt::OtherFocusReason);
        atFault->selectAll();
    }
    return error == 0;
}

void TFChangeUserPassword::reject() {
    if (!m_busy) // a running ping or request ends first
        QDialog::reject();
}

void TFChangeUserPassword::setBusy(bool busy) {
    m_busy = busy;
    // Every input and both buttons are disabled, so nothing can be edited while a request uses the
    // values.
    for (QWidget *w : std::initializer_list<QWidget *>{E_Old_User, E_Old_Pwd, E_New_User, E_New_Pwd,
                                                       E_Ip_Address, Btn_OK, Btn_Cancel})
        w->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TFChangeUserPassword::Send_Ping(const std::string &address) {
    ping_res = update::kPingNoReply;
    std::shared_ptr<update::Pinger> pinger = m_pinger;
    const update::PingTiming timing = pingTiming;
    update::PingCheck check;
    setBusy(true);
    // The address comes already normalised by Btn_OKClick; the pinger and timing are copies taken
    // for the worker.
    runInBackground([&] { check = update::credentialsPingCheck(*pinger, address, timing); });
    setBusy(false);
    ping_res = check.status;
    // Without permission to ping, the user could never get past this step unless told why.
    if (check.notPermitted)
        m_ctx.prompts.error(check.error);
    // A device that does not answer is reported as the update dialog reports it.
    else if (ping_res == update::kPingReplyWithoutData)
        m_ctx.prompts.message(Prompts::Icon::Warning, m_ctx.text(1236));
    else if (!check.reachable())
        m_ctx.prompts.error(m_ctx.text(1237));
    // Every failure is reported here, so the caller only returns on false.
    return check.reachable();
}

bool TFChangeUserPassword::trustCertificate(const update::DeviceEndpoint &device,
                                            const std::string &fingerprint) {
    update::CertificatePins pins(m_ctx.folders.app / update::CertificatePins::kFileName);
    // A pins file that cannot be loaded is shown as a warning, but the check still goes on.
    if (!pins.loadError().empty())
        m_ctx.prompts.message(Prompts::Icon::Warning, pins.loadError());
    // A fingerprint that matches its pin returns true without writing anything. An unknown or
    // changed one needs the user's yes, and a no returns false.
    switch (pins.check(device.key(), fingerprint)) {
    case update::CertificatePins::State::Matches:
        return true;
    case update::CertificatePins::State::Unknown:
        if (!m_ctx.prompts.confirm(update::firstContactQuestion(device.key(), fingerprint)))
            return false;
        break;
    case update::CertificatePins::State::Changed:
        if (!m_ctx.prompts.confirm(
                update::changedCertificateQuestion(device.key(), *pins.pinned(device.key()), fingerprint),
                Prompts::Icon::Warning))
            return false;
        break;
    }
    try {
        pins.pin(device.key(), fingerprint);
    } catch (const files::FileError &e) {
        m_ctx.prompts.error("The trusted certificate could not be saved in " + files::toUtf8(e.file()) +
                            " (" + e.reason() + "); it will be asked for again next time.");
    }
    // A pin that could not be saved still lets this request go ahead; the question comes back next
    // time.
    return true;
}

void TFChangeUserPassword::Btn_OKClick() {
    if (m_busy || !CheckData())
        return;
    // The check accepts blanks around the fields; the address used is the one it accepted.
    std::string address;
    for (const std::string &field : text::split(E_Ip_Address->text().toStdString(), '.'))
        address += (address.empty() ? "" : ".") + text::trim(field);
    if (!Send_Ping(address))
        return;

    update::DeviceEndpoint device{address, devicePort};
    const update::HttpsTiming timing = httpsTiming;
    update::CertificateProbe probe;
    setBusy(true);
    // The probe's fingerprint is used twice: trustCertificate checks it, and the post below is
    // bound to it.
    runInBackground([&] { probe = update::probeCertificate(device, timing); });
    setBusy(false);
    if (!probe.ok()) {
        m_ctx.prompts.error("The device " + device.key() +
                            " could not be reached over HTTPS: " + probe.error);
        return;
    }
    if (!trustCertificate(device, probe.fingerprint))
        return;

    const std::string body = update::credentialsBody(
        E_New_User->text().toStdString(), E_New_Pwd->text().toStdString(), E_Old_Pwd->text().toStdString());
    const std::string user = E_Old_User->text().toStdString();
    // The texts are read on the GUI thread before the worker starts; the worker only uses these
    // copies.
    const std::string password = E_Old_Pwd->text().toStdString();
    update::HttpsReply reply;
    setBusy(true);
    runInBackground([&] {
        reply =
            update::postJson(device, update::kUserEndpoint, body, user, password, probe.fingerprint, timing);
    });
    setBusy(false);
    if (!reply.ok()) {
        // A certificate that changed since the probe is shown with its own message; every other
        // transport failure is prefixed with the device's key.
        m_ctx.prompts.error(reply.certificateChanged
                                ? reply.error
                                : "The device " + device.key() +
                                      " could not be reached over HTTPS: " + reply.error);
        return;
    }
    // A status of 400 or above leaves the dialog open so the user can correct the login and try
    // again.
    if (reply.status < 400) {
        m_ctx.prompts.info(m_ctx.text(3222));
        accept();
    } else {
        m_ctx.prompts.error(m_ctx.text(3221));
    }
}

} // namespace velmoran::gui
