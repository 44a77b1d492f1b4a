/*
 * Drives the parameter editor dialog through its widgets, as a user would, and checks both what it
 * shows and what it writes to the parameter file. Each case builds an Editor, which makes a
 * temporary application folder for one product type, opens project "p" and creates the form.
 * show() runs FormShow, which loads the file, before the window appears, so a file written
 * beforehand is what the form sees. Widgets are found by object name, with CB_ and E_ prefixes for
 * check boxes and edits, and visibility is judged relative to the form, so checks hold whether or
 * not the window is on screen.
 */
#include "core/common/files.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/project.hpp"
#include "gui/settings/CategoryPanel.h"
#include "gui/settings/TFParGen.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <fstream>

using namespace velmoran;
using namespace velmoran::gui;
namespace fs = std::filesystem;

namespace {

/// An application folder of one product type with an open project "p".
struct Editor {
    // Folders are created and the project opened before the form is built, so the paths that
    // parGen() and project() read from the context are already set when the form takes it.
    explicit Editor(int type)
        : app(type) {
        app.ctx->folders.create();
        test::openProject(app, "p");
        form = std::make_unique<TFParGen>(*app.ctx);
    }
    // FormShow's result is passed back so a case can see a refused load; the window is shown even
    // then, which is why the damaged-file case calls FormShow alone for its refusal.
    bool show() {
        bool ok = form->FormShow();
        form->show();
        return ok;
    }
    // A missing name stops the whole run with qFatal rather than failing one case, so a renamed
    // widget is reported by name instead of as a null dereference.
    template <class T> T *get(const QString &name) const {
        auto *w = form->findChild<T *>(name);
        if (!w)
            qFatal("no widget %s", qPrintable(name));
        return w;
    }
    QComboBox *combo(const QString &name) const { return get<QComboBox>(name); }
    QCheckBox *check(const QString &element) const { return get<QCheckBox>("CB_" + element); }
    QLineEdit *edit(const QString &element) const { return get<QLineEdit>("E_" + element); }
    // isVisibleTo the form counts a widget as shown when neither it nor any parent up to the form
    // is hidden, even before the window is mapped.
    bool shown(const QString &name) const { return get<QWidget>(name)->isVisibleTo(form.get()); }
    /// Captions of the visible panels of the visible group, top-down.
    QStringList panels() const {
        QStringList out;
        // Only a group that is visible to the form adds entries, so the list follows the tab in
        // front.
        for (const char *group : {"CPG_MQTT", "CPG"}) {
            auto *area = get<QScrollArea>(group);
            if (!area->isVisibleTo(form.get()))
                continue;
            auto *layout = area->widget()->layout();
            // Layout order gives the top-down order; items that are not CategoryPanel, such as
            // spacers, are skipped, and each entry is object name, a space and caption, e.g.
            // "CP_NTP 4. NTP (Network Time Protocol)".
            for (int i = 0; i < layout->count(); ++i)
                if (auto *p = qobject_cast<CategoryPanel *>(layout->itemAt(i)->widget()))
                    if (p->isVisibleTo(form.get()))
                        out << p->objectName() + " " + p->caption();
        }
        return out;
    }
    void tab(int i) { form->tabBar()->setCurrentIndex(i); }
    // Setting the text selects the matching product code, firing the box's change handlers as a
    // user pick would.
    void code(const QString &c) { combo("CB_ProductCode")->setCurrentText(c); }
    fs::path parGen() const { return app.ctx->files.parGen; }
    fs::path project() const { return app.ctx->projectFolder; }

    // Owns the temporary folder and the context the form refers to.
    test::TempApp app;
    // Declared after app, so it is destroyed first, while the context it holds is still alive.
    std::unique_ptr<TFParGen> form;
};

} // namespace

// QtTest runs each private slot as one case; every case builds its own application folder, so no
// file or widget state carries from one case to the next.
class ParGenTest : public QObject {
    Q_OBJECT

private slots:
    // A picked certificate can be removed again, so TLS can be turned off.
    void aCertificateBoxCanBeEmptied() {
        // The file names a client certificate and key; after both boxes are cleared, OK must save
        // without either name and without raising any prompt.
        Editor e(23);
        std::ofstream(e.parGen()) << "<Par_Gen><Select_Product_Code>ZR48C23-B2</Select_Product_Code>"
                                     "<MQTT_Broker_Client_Certificate>c.pem</MQTT_Broker_Client_Certificate>"
                                     "<MQTT_Broker_Client_Key>k.pem</MQTT_Broker_Client_Key></Par_Gen>";
        QVERIFY(e.show());
        for (const char *element : {"MQTT_Broker_Client_Certificate", "MQTT_Broker_Client_Key"})
            e.get<QPushButton>(QString("Btn_Clear_") + element)->click();
        e.form->Btn_OK_Click();
        QVERIFY(e.app.prompts.records.empty());
        std::string saved = files::readFile(e.parGen());
        QVERIFY(saved.find("c.pem") == std::string::npos);
        QVERIFY(saved.find("k.pem") == std::string::npos);
    }
    // What the file holds is shown as it is, never cut on the way through the form.
    void storedOctetsAreShownWholeAndRefusedNotCut() {
        // "1921" is four digits in one octet box: the edit must hold all four, OK must refuse them
        // with the range message, and the file must stay byte for byte as it was.
        Editor e(23);
        std::ofstream(e.parGen())
            << "<Par_Gen><Select_Product_Code>ZR48C23-B2</Select_Product_Code>"
               "<Ethernet_Interfaces_Eth0_IP1>1921</Ethernet_Interfaces_Eth0_IP1></Par_Gen>";
        std::string before = files::readFile(e.parGen());
        QVERIFY(e.show());
        QCOMPARE(e.edit("Ethernet_Interfaces_Eth0_IP1")->text(), QString("1921"));
        e.form->Btn_OK_Click();
        QVERIFY(e.app.prompts.lastText().find("IP Address 1 must be between 0 and 255") != std::string::npos);
        QCOMPARE(files::readFile(e.parGen()), before);
    }
    void panelsOfType23FollowTheProductCode() {
        // With no file, type 23 starts on the base code's four panels.
        Editor e(23);
        QVERIFY(e.show());
        QCOMPARE(e.form->tabBar()->tabText(0), QString("MQTT Broker"));
        QCOMPARE(e.form->tabBar()->tabText(1), QString("PROFINET"));
        QCOMPARE(e.panels(),
                 QStringList({"CP_Select_Product_Code 1. Select Product Code",
                              "CP_Ethernet_Interfaces 2. Ethernet Interfaces",
                              "CP_MQTT_Broker 3. MQTT Broker", "CP_NTP 4. NTP (Network Time Protocol)"}));
        // Switching to a code with G43-E-VPN adds the mobile internet and VPN panels after the
        // four base ones, which mid(4) checks alone, and marks the form changed.
        e.code("ZR48C23-G43-E-VPN-B2");
        QVERIFY(e.form->Is_Change);
        QCOMPARE(e.panels().mid(4),
                 QStringList({"CP_GSM_GPRS 5. Mobile Internet", "CP_VPN 6. Virtual Private Network"}));
        QVERIFY(e.shown("CB_GSM_GPRS_ENABLE_E_SIM"));
        // Dropping the E part of the code hides the e-SIM box and its APN field.
        e.code("ZR48C23-G43-VPN-B2");
        QVERIFY(!e.shown("CB_GSM_GPRS_ENABLE_E_SIM"));
        QVERIFY(!e.shown("E_GSM_GPRS_E_SIM_APN"));
        e.tab(1);
        QCOMPARE(e.panels(),
                 QStringList({"CP_Ethernet_Connection 1. Ethernet Connection", "CP_PROFINET 2. PROFINET"}));
        // Type 23 never shows the tunneling port or the diagnostic.
        QVERIFY(!e.shown("E_PROFINET_PORT"));
        QVERIFY(!e.shown("CB_PROFINET_ENABLE_DIAGNOSTIC"));
        QVERIFY(!e.shown("E_PROFINET_DIAGNOSTIC_ADDRESS"));
        // WiFi DHCP is disabled for this type; ticking cable DHCP disables the static octets, IP1
        // and GAT4 among them, but leaves the gateway enable box usable.
        QVERIFY(!e.check("Eth_Conn_DHCP_WiFi")->isEnabled());
        e.check("Eth_Conn_DHCP_Cable")->click();
        QVERIFY(!e.edit("PROFINET_IP1")->isEnabled());
        QVERIFY(!e.edit("PROFINET_GAT4")->isEnabled());
        QVERIFY(e.check("PROFINET_EN_GAT")->isEnabled());
    }

    void panelsOfOtherTypes() {
        {
            // Type 4's second tab holds only the Modbus Master panel, with no Ethernet connection
            // panel before it.
            Editor e(4);
            QVERIFY(e.show());
            QCOMPARE(e.form->tabBar()->tabText(1), QString("Modbus Master"));
            e.tab(1);
            QCOMPARE(e.panels(), QStringList({"CP_Modbus_Master 1. Modbus Master"}));
        }
        {
            // Type 9's default code shows the BACnet IP fields and hides the serial ones; the MSTP
            // code below swaps them and adds the description limit box.
            Editor e(9);
            QVERIFY(e.show());
            e.tab(1);
            QCOMPARE(e.panels(), QStringList({"CP_Ethernet_Connection 1. Ethernet Connection",
                                              "CP_BACnet_Slave 2. BACnet Slave"}));
            QVERIFY(e.shown("E_BACnet_PORT") && e.shown("E_BACnet_DEV_IDE"));
            QVERIFY(!e.shown("E_BACnet_Ser_ID") && !e.shown("CB_BACnet_Ser_Baudrate"));
            // The code is picked on the first tab, where the box lives, and the second tab is
            // brought back before the checks.
            e.tab(0);
            e.code("ZR48C09-MSTP-G43-B2");
            e.tab(1);
            QVERIFY(!e.shown("E_BACnet_PORT") && !e.shown("E_BACnet_DEV_IDE"));
            QVERIFY(e.shown("E_BACnet_Ser_ID") && e.shown("CB_BACnet_Ser_Baudrate"));
            QVERIFY(e.shown("CB_BACnet_Desc_Chars_Limit"));
        }
        {
            // Type 400 has no MQTT panel on the first tab, so NTP is numbered 3.
            Editor e(400);
            QVERIFY(e.show());
            QCOMPARE(e.panels(), QStringList({"CP_Select_Product_Code 1. Select Product Code",
                                              "CP_Ethernet_Interfaces 2. Ethernet Interfaces",
                                              "CP_NTP 3. NTP (Network Time Protocol)"}));
            e.tab(1);
            QCOMPARE(e.panels(), QStringList({"CP_Ethernet_Connection 1. Ethernet Connection",
                                              "CP_Ethernet 2. Ethernet", "CP_MBus 3. M-Bus"}));
            // Cable DHCP here disables the second mask octet and the gateway enable box, unlike
            // type 23, where the gateway box stays enabled.
            e.check("Eth_Conn_DHCP_Cable")->click();
            QVERIFY(!e.edit("Ethernet_SM2")->isEnabled());
            QVERIFY(!e.check("Ethernet_EN_GAT")->isEnabled());
        }
    }

    // A long description line ends in "..." before the byte counts and tells the rest as its tooltip.
    void titleDescriptionEndsBeforeTheByteCounts() {
        // Checked for types 103 and 222.
        for (int type : {103, 222}) {
            Editor e(type);
            QVERIFY(e.show());
            auto *desc = e.get<QLabel>("L_SW_Desc");
            (void)e.form->grab(); // the label decides on its tooltip as it paints
            // Starts at the form width; each visible title label other than the description and
            // the code lowers it to its left edge, so it ends at the leftmost byte count, and
            // staying at the width would mean no byte count is shown.
            int byteLabels = e.form->width();
            for (QLabel *l : e.get<QWidget>("P_Title")->findChildren<QLabel *>())
                if (l != desc && l->objectName() != "L_SW_Code" && l->isVisibleTo(e.form.get()))
                    byteLabels = std::min(byteLabels, l->mapTo(e.form.get(), QPoint(0, 0)).x());
            QVERIFY2(byteLabels < e.form->width(), "the byte counts are shown");
            // The description's right edge must not pass that leftmost byte count.
            QVERIFY(desc->mapTo(e.form.get(), QPoint(desc->width(), 0)).x() <= byteLabels);
            // The tooltip holds the whole text exactly when the text is wider than the label's
            // contents rect, and is empty otherwise.
            if (desc->fontMetrics().horizontalAdvance(desc->text()) > desc->contentsRect().width())
                QCOMPARE(desc->toolTip(), desc->text());
            else
                QVERIFY(desc->toolTip().isEmpty());
        }
    }

    void programmableUnitFollowsItsProtocol() {
        // Type 300 has SandBox as its third first-tab panel, and its second tab is led by a
        // protocol choice whose value decides the panels after it.
        Editor e(300);
        QVERIFY(e.show());
        QCOMPARE(e.panels().at(2), QString("CP_SandBox 3. SandBox"));
        QCOMPARE(e.form->tabBar()->tabText(1), QString("Additional Protocol"));
        e.tab(1);
        auto *protocol = e.combo("CB_Select_Protocol");
        QCOMPARE(e.panels(), QStringList({"CP_Select_Protocol 1. Select Protocol"}));
        protocol->setCurrentText("PROFINET Slave");
        QCOMPARE(e.panels(),
                 QStringList({"CP_Select_Protocol 1. Select Protocol",
                              "CP_Ethernet_Connection 2. Ethernet Connection", "CP_PROFINET 3. PROFINET"}));
        // The MQTT choice shows CP_MQTT_Broker2, a panel apart from the first tab's
        // CP_MQTT_Broker.
        protocol->setCurrentText("MQTT Broker");
        QCOMPARE(e.panels(),
                 QStringList({"CP_Select_Protocol 1. Select Protocol", "CP_MQTT_Broker2 2. MQTT Broker"}));
        // Going to None straight from PROFINET checks that the PROFINET panels are hidden again,
        // not only that None starts with one panel.
        protocol->setCurrentText("PROFINET Slave");
        protocol->setCurrentText("None");
        QCOMPARE(e.panels(), QStringList({"CP_Select_Protocol 1. Select Protocol"}));
    }

    void simAndInterfaceRules() {
        Editor e(23);
        QVERIFY(e.show());
        auto *config = e.combo("CB_Ethernet_Interfaces_Configuration");
        // Single is the default: Eth0's label names both ports and the second-interface controls
        // stay hidden.
        QCOMPARE(config->currentText(), QString("Single Ethernet Interface"));
        QCOMPARE(e.get<QLabel>("L_Eth0")->text(), QString("eth0-eth1"));
        QVERIFY(!e.shown("CB_Ethernet_Interfaces_Internet"));
        QVERIFY(!e.shown("E_Ethernet_Interfaces_Eth1_IP1"));
        QVERIFY(!e.shown("CB_MQTT_Broker_Associated_Interface"));

        config->setCurrentText("Separate Ethernet Interfaces");
        QCOMPARE(e.get<QLabel>("L_Eth0")->text(), QString("Ethernet 0"));
        QVERIFY(e.shown("CB_Ethernet_Interfaces_Internet"));
        QVERIFY(e.shown("E_Ethernet_Interfaces_Eth1_IP1"));
        QVERIFY(e.shown("CB_MQTT_Broker_Associated_Interface"));

        // DHCP: default address labels, host name instead of gateway and DNS.
        QVERIFY(!e.shown("E_Ethernet_Interfaces_Eth0_HostName"));
        // DHCP on eth0 swaps its gateway and DNS rows for a host name and leaves eth1's gateway as
        // it was; some visible label then reads "Default IP Address".
        e.check("Ethernet_Interfaces_Eth0_En_DHCP")->click();
        QVERIFY(e.shown("E_Ethernet_Interfaces_Eth0_HostName"));
        QVERIFY(!e.shown("E_Ethernet_Interfaces_Eth0_GAT1") &&
                !e.shown("CB_Ethernet_Interfaces_Eth0_En_DNS"));
        QVERIFY(e.shown("E_Ethernet_Interfaces_Eth1_GAT1"));
        auto labels = e.form->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) {
            return l->text() == "Default IP Address" && l->isVisibleTo(e.form.get());
        }));

        // VPN interface only with VPN and separate interfaces.
        e.code("ZR48C23-G43-E-VPN-B2");
        // The VPN interface box needs both VPN enabled and separate interfaces, the latter chosen
        // above.
        QVERIFY(!e.shown("CB_VPN_Associated_Interface"));
        e.check("VPN_Enable")->click();
        QVERIFY(e.shown("CB_VPN_Associated_Interface"));

        // A SIM in use forces one interface; one SIM at a time.
        e.check("GSM_GPRS_ENABLE_PHYSICAL_SIM")->click();
        // The physical SIM tick forced the single configuration and locked its box, which hides
        // the VPN interface box again.
        QCOMPARE(config->currentText(), QString("Single Ethernet Interface"));
        QVERIFY(!config->isEnabled());
        QVERIFY(!e.shown("CB_VPN_Associated_Interface"));
        // The SIM boxes exclude each other: ticking one unticks the other, and the configuration
        // stays locked while either is ticked.
        e.check("GSM_GPRS_ENABLE_E_SIM")->click();
        QVERIFY(!e.check("GSM_GPRS_ENABLE_PHYSICAL_SIM")->isChecked());
        QVERIFY(!config->isEnabled());
        e.check("GSM_GPRS_ENABLE_PHYSICAL_SIM")->click();
        QVERIFY(!e.check("GSM_GPRS_ENABLE_E_SIM")->isChecked());
        // This third click on the physical box unticks it, leaving no SIM in use, so the
        // configuration box unlocks.
        e.check("GSM_GPRS_ENABLE_PHYSICAL_SIM")->click();
        QVERIFY(config->isEnabled());
        // Without the mobile-internet module the boxes do not force anything.
        e.check("GSM_GPRS_ENABLE_PHYSICAL_SIM")->click();
        // The physical SIM is ticked once more before the code change; with the base code that
        // tick leaves the configuration box enabled.
        e.code("ZR48C23-B2");
        QVERIFY(config->isEnabled());
    }

    void httpRestRows() {
        // For type 100, the user, password and TLS rows are hidden until their enable boxes are
        // ticked.
        Editor e(100);
        QVERIFY(e.show());
        QVERIFY(!e.shown("E_HTTP_REST_Username") && !e.shown("E_HTTP_REST_TLS_Key"));
        e.check("HTTP_REST_En_User_Pass")->click();
        QVERIFY(e.shown("E_HTTP_REST_Username") && e.shown("E_HTTP_REST_Password"));
        QCOMPARE(e.edit("HTTP_REST_Password")->echoMode(), QLineEdit::Password);
        // The reveal button switches the password box from Password to Normal echo.
        e.get<QToolButton>("Btn_Reveal_HTTP_REST_Password")->click();
        QCOMPARE(e.edit("HTTP_REST_Password")->echoMode(), QLineEdit::Normal);
        e.check("HTTP_REST_Use_Custom_Cert")->click();
        QVERIFY(e.shown("E_HTTP_REST_TLS_Key") && e.shown("Btn_HTTP_REST_TLS_Certificate"));
    }

    void dotMovesBetweenOctetBoxes() {
        Editor e(23);
        QVERIFY(e.show());
        e.combo("CB_Ethernet_Interfaces_Configuration")->setCurrentText("Separate Ethernet Interfaces");
        // DNS is enabled so that eth0's DNS octets take part in the focus step below.
        e.check("Ethernet_Interfaces_Eth0_En_DNS")->setChecked(true);
        auto *ip4 = e.edit("Ethernet_Interfaces_Eth0_IP4");
        ip4->setFocus();
        ip4->clear();
        // "12." leaves "12": the dot is not typed but moves the focus on to the first mask octet.
        QTest::keyClicks(ip4, "12.");
        QCOMPARE(ip4->text(), QString("12"));
        QCOMPARE(e.form->focusWidget(), e.edit("Ethernet_Interfaces_Eth0_SM1"));

        auto *dns4 = e.edit("Ethernet_Interfaces_Eth0_DNS4");
        dns4->setFocus();
        // With separate interfaces, a dot in eth0's last DNS octet moves the focus to eth1's first
        // address octet.
        QTest::keyClick(dns4, '.');
        QCOMPARE(e.form->focusWidget(), e.edit("Ethernet_Interfaces_Eth1_IP1"));

        // With one interface eth1 is hidden, so a dot in the last box moves nowhere and adds
        // nothing to the text.
        e.combo("CB_Ethernet_Interfaces_Configuration")->setCurrentText("Single Ethernet Interface");
        dns4->setFocus();
        QString before = dns4->text();
        QTest::keyClick(dns4, '.');
        QCOMPARE(e.form->focusWidget(), dns4);
        QCOMPARE(dns4->text(), before);

        // Other keys are typed as usual.
        auto *sm1 = e.edit("Ethernet_Interfaces_Eth0_SM1");
        // Digits go in as typed; only the dot is taken over.
        sm1->setFocus();
        sm1->clear();
        QTest::keyClicks(sm1, "25");
        QCOMPARE(sm1->text(), QString("25"));
    }

    void everyElementHasAControlAndRoundTrips() {
        // For each type, every known element must have a control; then a file with values off the
        // defaults is written, loaded and read back from the controls, which must equal what
        // readParGen makes of the same file, without the load counting as a change.
        for (int type : {23, 300, 9, 400, 200}) {
            Editor e(type);
            for (const auto &d : settings::allElements())
                QVERIFY2(e.form->control(d.name), std::string(d.name).c_str());
            settings::ParGen s(type);
            if (type == 300) {
                s.set("Select_Protocol_Name", "PROFINET Slave");
                s.set("SandBox_Public_SSH_Key", "ssh-ed25519 AAAA sandbox\n");
            }
            // at(3) picks the fourth code, so a code other than the first is tried; each listed
            // type needs at least four codes.
            s.set("Select_Product_Code", settings::productCodes(type).at(3));
            s.set("Ethernet_Interfaces_Eth1_HostName", "second");
            s.set("GSM_GPRS_E_SIM_APN", "kept.apn");
            s.set("GSM_GPRS_E_SIM_NETWORK_MODE", "4G Only");
            s.set("NTP_Server_URL", "time.example");
            if (type == 9)
                s.set("BACnet_Ser_Baudrate", "9"); // no selection, saved back as written
            if (type != 9 && type != 400 && type != 200) {
                s.set("PROFINET_NB_OUT", "99");
                s.set("Eth_Conn_DHCP_Cable", "1");
            }
            settings::writeParGen(s, e.parGen());
            QVERIFY(e.show());
            // Loading a file must not mark the form changed.
            QVERIFY(!e.form->Is_Change);
            QVERIFY(e.form->settingsFromControls() == settings::readParGen(e.parGen(), type));
        }
    }

    // A choice in another spelling shows as its entry and is saved as it; one the
    // editor cannot show is refused on OK, naming it, until an entry is chosen.
    void choicesAreReadAsTheDeviceGetsThem() {
        // A protocol written as "https " with a trailing space and an interface named "Ethernet 7"
        // are written straight into the file.
        Editor e(122);
        std::ofstream(e.parGen()) << "<Par_Gen><HTTP_REST_Protocol>https </HTTP_REST_Protocol>"
                                     "<Ethernet_Interfaces_Internet>Ethernet 7</Ethernet_Interfaces_Internet>"
                                     "</Par_Gen>";
        QVERIFY(e.show());
        // The spelling with a trailing space is matched to the HTTPS entry.
        QCOMPARE(e.combo("CB_HTTP_REST_Protocol")->currentText(), QString("HTTPS"));
        // "Ethernet 7" has no entry, so nothing is selected.
        QCOMPARE(e.combo("CB_Ethernet_Interfaces_Internet")->currentIndex(), -1);
        e.form->Btn_OK_Click();
        QVERIFY(e.app.prompts.lastText().find("Ethernet_Interfaces_Internet: \"Ethernet 7\"") !=
                std::string::npos);
        // The refusal leaves the dialog open, with the focus on the box whose value it names.
        QVERIFY(e.form->isVisible());
        QCOMPARE(e.form->focusWidget(), static_cast<QWidget *>(e.combo("CB_Ethernet_Interfaces_Internet")));

        // Index 1 is "Ethernet 1", as the saved value below confirms.
        e.combo("CB_Ethernet_Interfaces_Internet")->setCurrentIndex(1);
        // A name of station longer than the device keeps is saved as typed, with a warning.
        e.edit("PROFINET_NAME_STA")->setText(QString(40, 'n'));
        e.form->Btn_OK_Click();
        QCOMPARE(e.form->result(), int(QDialog::Accepted));
        QVERIFY(e.app.prompts.lastText().find("PROFINET_NAME_STA") != std::string::npos);
        QVERIFY(e.app.prompts.lastText().find("the device keeps the first 31") != std::string::npos);
        auto saved = settings::readParGen(e.parGen(), 122);
        QCOMPARE(saved.text("HTTP_REST_Protocol"), std::string("HTTPS"));
        QCOMPARE(saved.text("Ethernet_Interfaces_Internet"), std::string("Ethernet 1"));
        // The saved file must pass validateParGen, whose result is falsy when it finds nothing to
        // report.
        QVERIFY(!settings::validateParGen(saved));
    }

    void okValidatesThenWrites() {
        Editor e(23);
        QVERIFY(e.show());
        e.tab(1);
        // 2000 is over the 1438 limit; it is typed on tab 1 and tab 0 is then brought forward, so
        // the test can see OK bring tab 1 back.
        e.edit("PROFINET_NB_IN")->setText("2000");
        e.tab(0);
        e.form->Btn_OK_Click();
        QCOMPARE(e.app.prompts.lastText(),
                 std::string("Error PROFINET!! Number Bytes Input must be between 0 and 1438"));
        QVERIFY(e.form->isVisible());
        // A refused OK writes no file at all.
        QVERIFY(!fs::exists(e.parGen()));
        // The refusal shows the field at fault: its tab, with the focus.
        QCOMPARE(e.form->tabBar()->currentIndex(), 1);
        QCOMPARE(e.form->focusWidget(), static_cast<QWidget *>(e.edit("PROFINET_NB_IN")));

        e.edit("PROFINET_NB_IN")->setText("200");
        e.edit("PROFINET_NAME_STA")->setText("plc-7");
        e.form->Btn_OK_Click();
        QCOMPARE(e.form->result(), int(QDialog::Accepted));
        auto saved = settings::readParGen(e.parGen(), 23);
        QCOMPARE(saved.text("PROFINET_NB_IN"), std::string("200"));
        QCOMPARE(saved.text("PROFINET_NAME_STA"), std::string("plc-7"));
        // Values the user never touched are saved with their defaults, here the single interface
        // configuration.
        QCOMPARE(saved.text("Ethernet_Interfaces_Configuration"), std::string("Single Ethernet Interface"));

        // Cancel writes nothing; the next showing reloads the file.
        QVERIFY(e.show());
        // This edit is dropped by Cancel, so the reload shows the saved 200.
        e.edit("PROFINET_NB_IN")->setText("5");
        e.get<QPushButton>("Btn_Cancel")->click();
        QVERIFY(e.show());
        QCOMPARE(e.edit("PROFINET_NB_IN")->text(), QString("200"));
    }

    void damagedFileOffersDefaultsAndIsKept() {
        Editor e(23);
        // The start tag is closed by the wrong end tag, so the XML cannot be read.
        std::ofstream(e.parGen()) << "<Par_Gen><PROFINET_NB_IN>5</Par_Gen>";
        // No to the offer of defaults makes FormShow return false, after a message that names
        // ParGen.xml.
        e.app.prompts.answers = {Prompts::Answer::No};
        QVERIFY(!e.form->FormShow());
        QVERIFY(e.app.prompts.lastText().find("ParGen.xml") != std::string::npos);

        e.app.prompts.answers = {Prompts::Answer::Yes};
        QVERIFY(e.show());
        // Yes fills the form with defaults; for PROFINET_NB_IN that is 1438, the top of the range
        // checked in okValidatesThenWrites.
        QCOMPARE(e.edit("PROFINET_NB_IN")->text(), QString("1438"));
        e.form->Btn_OK_Click();
        QCOMPARE(e.form->result(), int(QDialog::Accepted));
        // OK keeps the unreadable text in a ".damaged" copy beside the file and writes a file
        // equal to type 23's defaults.
        QCOMPARE(files::readFile(fs::path(e.parGen()) += ".damaged"),
                 std::string("<Par_Gen><PROFINET_NB_IN>5</Par_Gen>"));
        QVERIFY(settings::readParGen(e.parGen(), 23) == settings::ParGen(23));
    }

    void certificatePicking() {
        Editor e(23);
        QVERIFY(e.show());
        fs::path outside = e.app.path() / "broker.crt";
        std::ofstream(outside) << "cert";
        auto *box = e.get<QPlainTextEdit>("E_MQTT_Broker_Client_Certificate");
        auto *button = e.get<QPushButton>("Btn_MQTT_Broker_Client_Certificate");

        // The queued path answers the next file dialog; a file from outside the project is copied
        // into its Certificates folder and the box shows only the file name.
        e.app.prompts.paths = {outside.string()};
        button->click();
        QCOMPARE(box->toPlainText(), QString("broker.crt"));
        fs::path copy = e.project() / "Certificates" / "broker.crt";
        QCOMPARE(files::readFile(copy), std::string("cert"));

        // Already in the folder: nothing copied, nothing asked.
        e.app.prompts.records.clear();
        box->clear();
        e.app.prompts.paths = {copy.string()};
        button->click();
        QCOMPARE(box->toPlainText(), QString("broker.crt"));
        QCOMPARE(e.app.prompts.records.size(), size_t(1));

        // Same name from elsewhere: No keeps the box and the file.
        std::ofstream(outside) << "other";
        box->setPlainText("before.crt");
        e.app.prompts.paths = {outside.string()};
        e.app.prompts.answers = {Prompts::Answer::No};
        button->click();
        QCOMPARE(box->toPlainText(), QString("before.crt"));
        QCOMPARE(
            e.app.prompts.lastText(),
            std::string("This file is already present in Certificates folder. Do you want to overwrite?"));
        QCOMPARE(files::readFile(copy), std::string("cert"));

        // Cancelled dialog: unchanged.
        e.app.prompts.paths = {std::nullopt};
        e.get<QPushButton>("Btn_MQTT_Broker_CA_Certificate")->click();
        QVERIFY(e.get<QPlainTextEdit>("E_MQTT_Broker_CA_Certificate")->toPlainText().isEmpty());
    }

    void sandboxKeysFromTheKeysFolder() {
        Editor e(300);
        QVERIFY(e.show());
        fs::path generator = e.app.ctx->folders.keys / "ssh-keygen";
        fs::create_directories(generator.parent_path());
        // The form runs this script as the key generator from the keys folder; it writes a fixed
        // key line to the file named by its sixth argument with ".pub" added.
        std::ofstream(generator) << "#!/bin/sh\necho \"ssh-ed25519 AAAATEST sandbox\" > \"$6.pub\"\n";
        // Owner read, write and execute, so the script can be run.
        fs::permissions(generator, fs::perms::owner_all);
        fs::path out = e.app.path() / "keys";
        fs::create_directories(out);
        e.app.prompts.paths = {out.string()};
        e.get<QPushButton>("Btn_Generate_SSH_Keys")->click();
        auto *box = e.get<QPlainTextEdit>("E_SandBox_Public_SSH_Key");
        QCOMPARE(box->toPlainText(), QString("ssh-ed25519 AAAATEST sandbox\n"));
        // The folder dialog opens at the project folder.
        QCOMPARE(e.app.prompts.lastFolderStart, e.project().string());
        // A key is shown: the question comes first, and No keeps it.
        e.app.prompts.answers = {Prompts::Answer::No};
        // With a key already in the box, the question comes before any folder dialog.
        e.get<QPushButton>("Btn_Generate_SSH_Keys")->click();
        QCOMPARE(e.app.prompts.lastText(), std::string("Do you want to create a new pair of keys?"));
        QCOMPARE(box->toPlainText(), QString("ssh-ed25519 AAAATEST sandbox\n"));
    }

    // The empty key is refused while the field side is shown: the key's tab comes back.
    void emptySandboxKeyIsShownWhereItIs() {
        // Type 300 with no SandBox key: OK pressed from tab 1 shows text 903 from the context,
        // brings tab 0 forward with the focus on the key box, and writes nothing.
        Editor e(300);
        QVERIFY(e.show());
        e.tab(1);
        e.form->Btn_OK_Click();
        QCOMPARE(e.app.prompts.lastText(), e.app.ctx->text(903));
        QCOMPARE(e.form->tabBar()->currentIndex(), 0);
        QCOMPARE(e.form->focusWidget(), e.get<QWidget>("E_SandBox_Public_SSH_Key"));
        QVERIFY(!fs::exists(e.parGen()));
    }

    // A model without product codes or field-side settings says so instead of showing blanks.
    void emptyListsAndTabsSayWhy() {
        // Type 1 has no product codes: the box is empty but shows a placeholder, and the field tab
        // shows a note in place of panels.
        Editor e(1);
        QVERIFY(e.show());
        QCOMPARE(e.combo("CB_ProductCode")->count(), 0);
        QVERIFY(!e.combo("CB_ProductCode")->placeholderText().isEmpty());
        e.tab(1);
        QVERIFY(e.shown("L_NoSettings_Field"));
        QVERIFY(e.panels().isEmpty());
        // A type with codes and field settings hides both notes.
        Editor full(23);
        QVERIFY(full.show());
        full.tab(1);
        QVERIFY(!full.shown("L_NoSettings_Field"));
        QVERIFY(!full.shown("L_NoSettings_General"));
    }

    void mainWindowOpensTheEditor() {
        // The main window's dialogs are created before the project opens; the communication step
        // must open TFParGen, and OK pressed from the hook writes the file.
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        app.ctx->folders.create();
        test::openProject(app, "p");
        QString opened;
        // The hook is set before the click, since the dialog is modal and the click returns only
        // after it closes.
        test::onNextModal([&](QDialog *d) {
            opened = d->objectName();
            d->findChild<QPushButton *>("Btn_OK")->click();
        });
        w.Btn_Click(shell::StepButton::SetCommunication);
        QCOMPARE(opened, QString("TFParGen"));
        QVERIFY(fs::exists(app.ctx->files.parGen));
    }

    void sizeAndScreenshots() {
        // Each shot names a type, an optional code to pick first and the base name of its
        // screenshots.
        struct Shot {
            int type;
            const char *code;
            const char *name;
        };
        for (const Shot &s :
             {Shot{23, "ZR48C23-B2", "pargen_23"}, Shot{23, "ZR48C23-G43-E-VPN-B2", "pargen_23_g43_e_vpn"},
              Shot{300, nullptr, "pargen_300"}, Shot{9, "ZR48C09-MSTP-B2", "pargen_9_mstp"}}) {
            Editor e(s.type);
            QVERIFY(e.show());
            if (s.code)
                e.code(s.code);
            if (s.type == 300)
                e.combo("CB_Select_Protocol")->setCurrentText("PROFINET Slave");
            // The width is fixed at 460: resizing to 700 leaves it unchanged.
            QCOMPARE(e.form->width(), 460);
            e.form->resize(700, 700);
            QCOMPARE(e.form->width(), 460);
            // The short wait lets layout and painting settle before the shot.
            QTest::qWait(20);
            test::screenshot(e.form.get(), QString(s.name) + "_tab0");
            // Scrolled to the bottom for the shot of the first tab's end.
            auto *scroll = e.get<QScrollArea>("CPG_MQTT")->verticalScrollBar();
            scroll->setValue(scroll->maximum());
            test::screenshot(e.form.get(), QString(s.name) + "_tab0_end");
            e.tab(1);
            QTest::qWait(20);
            test::screenshot(e.form.get(), QString(s.name) + "_tab1");
        }
    }

    // Both pages of the M-Bus and serial models, for a look at labels and the title panel.
    void otherModelsScreenshots() {
        VELMORAN_SCREENSHOT_TEST();
        // Each type gets a shot of both tabs.
        for (int type : {400, 103, 222, 27}) {
            Editor e(type);
            QVERIFY(e.show());
            QTest::qWait(20);
            test::screenshot(e.form.get(), QString("pargen_%1_tab0").arg(type));
            e.tab(1);
            QTest::qWait(20);
            test::screenshot(e.form.get(), QString("pargen_%1_tab1").arg(type));
        }
    }
};

// QTEST_MAIN makes the application object and runs every slot; the moc include is needed because
// ParGenTest declares Q_OBJECT inside this source file.
QTEST_MAIN(ParGenTest)
#include "pargen_test.moc"
