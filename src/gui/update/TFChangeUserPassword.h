#pragma once
// "Change User Password": changes the web login of a running device with one
// HTTPS request, after checking the input and pinging the device. Nothing
// typed here is stored; the device's certificate is pinned on first use.

#include "core/update/device_https.hpp"
#include "core/update/device_trust.hpp"
#include "core/update/ping.hpp"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFChangeUserPassword : public QDialog {
    Q_OBJECT
public:
    explicit TFChangeUserPassword(AppContext &ctx, QWidget *parent = nullptr);

    void Set_Lang();
    /// The input check; shows the first error and returns false.
    bool CheckData();
    /// One echo request to the address; true when the device answered with
    /// data. Otherwise says why, as the update dialog does.
    bool Send_Ping(const std::string &address);
    /// The change: check, ping, certificate trust, request.
    void Btn_OKClick();

    /// Outcome of the last ping check (update::PingStatus).
    int ping_res = update::kPingNoReply;

    /// Echo client of the ping check (tests replace it).
    void setPinger(std::shared_ptr<update::Pinger> pinger) { m_pinger = std::move(pinger); }
    update::PingTiming pingTiming;
    update::HttpsTiming httpsTiming;
    int devicePort = 443;

protected:
    void reject() override;

private:
    /// Asks the user about a certificate seen for the first time or changed;
    /// true when the request may go to the device with that certificate.
    bool trustCertificate(const update::DeviceEndpoint &device, const std::string &fingerprint);
    void setBusy(bool busy);

    AppContext &m_ctx;
    std::shared_ptr<update::Pinger> m_pinger;
    update::FactoryLogin m_factory;
    bool m_busy = false;
    TitlePanel *m_title;
    QLabel *L_Notice1;
    QLabel *L_Notice2;
    QLabel *L_Old_User;
    QLabel *L_Old_Pwd;
    QLabel *L_New_User;
    QLabel *L_New_Pwd;
    QLabel *L_Ip_Address;
    QLineEdit *E_Old_User;
    QLineEdit *E_Old_Pwd;
    QLineEdit *E_New_User;
    QLineEdit *E_New_Pwd;
    QLineEdit *E_Ip_Address;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
