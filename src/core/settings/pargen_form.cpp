/*
 * Lays out the communication settings editor as one constant table that the form walks to build
 * its controls. Rows are grouped by panel, and the panels follow the order of the Panel
 * enumerators. Each row pairs a control kind with the language-table index of its label and the
 * element it edits. The element names are the keys the editor rules use. An Address row is named
 * by its prefix ("PROFINET_IP" for PROFINET_IP1..PROFINET_IP4). A Gateway row's element is its
 * enabling check box, while its rule key is its bytes prefix ("Ethernet_Interfaces_Eth0_GAT").
 * Heading and Button rows edit no element and carry only an objectName.
 */
#include "core/settings/pargen_form.hpp"

namespace velmoran::settings {

namespace {

using enum RowKind;
using P = Panel;

// Each row has its own text, even where two read alike: translators may need
// them to differ (the Ethernet 1 rows, the eSIM copies of the SIM rows).
constexpr FormRow kRows[] = {
    {P::Select_Product_Code, Choice, 407, "Select_Product_Code", {}, "CB_ProductCode"},

    {P::Ethernet_Interfaces, Choice, 408, "Ethernet_Interfaces_Configuration"},
    {P::Ethernet_Interfaces, Choice, 409, "Ethernet_Interfaces_Internet"},
    {P::Ethernet_Interfaces, Heading, 410, {}, {}, "L_Eth0"},
    {P::Ethernet_Interfaces, Check, 413, "Ethernet_Interfaces_Eth0_En_DHCP"},
    {P::Ethernet_Interfaces, Address, 414, "Ethernet_Interfaces_Eth0_IP"},
    {P::Ethernet_Interfaces, Address, 415, "Ethernet_Interfaces_Eth0_SM"},
    {P::Ethernet_Interfaces, Gateway, 417, "Ethernet_Interfaces_Eth0_En_GAT", "Ethernet_Interfaces_Eth0_GAT"},
    {P::Ethernet_Interfaces, Gateway, 418, "Ethernet_Interfaces_Eth0_En_DNS", "Ethernet_Interfaces_Eth0_DNS"},
    {P::Ethernet_Interfaces, Edit, 419, "Ethernet_Interfaces_Eth0_HostName"},
    {P::Ethernet_Interfaces, Heading, 411, {}, {}, "L_Eth1"},
    {P::Ethernet_Interfaces, Check, 423, "Ethernet_Interfaces_Eth1_En_DHCP"},
    {P::Ethernet_Interfaces, Address, 424, "Ethernet_Interfaces_Eth1_IP"},
    {P::Ethernet_Interfaces, Address, 425, "Ethernet_Interfaces_Eth1_SM"},
    {P::Ethernet_Interfaces, Gateway, 426, "Ethernet_Interfaces_Eth1_En_GAT", "Ethernet_Interfaces_Eth1_GAT"},
    {P::Ethernet_Interfaces, Gateway, 427, "Ethernet_Interfaces_Eth1_En_DNS", "Ethernet_Interfaces_Eth1_DNS"},
    {P::Ethernet_Interfaces, Edit, 428, "Ethernet_Interfaces_Eth1_HostName"},

    {P::MQTT_Broker, Edit, 429, "MQTT_Broker_Port"},
    {P::MQTT_Broker, Choice, 430, "MQTT_Broker_Associated_Interface"},
    {P::MQTT_Broker, Certificate, 431, "MQTT_Broker_Client_Certificate"},
    {P::MQTT_Broker, Certificate, 432, "MQTT_Broker_Client_Key"},
    {P::MQTT_Broker, Certificate, 433, "MQTT_Broker_CA_Certificate"},
    {P::MQTT_Broker, Edit, 434, "MQTT_Broker_Client_Persistence"},

    {P::HTTP_REST, Check, 435, "HTTP_REST_En_User_Pass"},
    {P::HTTP_REST, Edit, 436, "HTTP_REST_Username"},
    {P::HTTP_REST, Secret, 437, "HTTP_REST_Password"},
    {P::HTTP_REST, Choice, 438, "HTTP_REST_Protocol"},
    {P::HTTP_REST, Check, 439, "HTTP_REST_Use_Custom_Cert"},
    {P::HTTP_REST, Certificate, 440, "HTTP_REST_TLS_Certificate"},
    {P::HTTP_REST, Certificate, 441, "HTTP_REST_TLS_Key"},

    {P::HTTP_REST_Client, Check, 442, "HTTP_REST_Client_En_Diagnostic"},
    {P::HTTP_REST_Client, Edit, 443, "HTTP_REST_Client_Diagnostic"},

    {P::SandBox, TextBox, 444, "SandBox_Public_SSH_Key"},
    {P::SandBox, Button, 446, {}, {}, "Btn_Generate_SSH_Keys"},
    {P::SandBox, Check, 447, "SandBox_Init_Script"},

    {P::NTP, Edit, 448, "NTP_Server_URL"},

    {P::GSM_GPRS, Check, 449, "GSM_GPRS_ENABLE_PHYSICAL_SIM"},
    {P::GSM_GPRS, Edit, 450, "GSM_GPRS_PIN"},
    {P::GSM_GPRS, Edit, 452, "GSM_GPRS_APN"},
    {P::GSM_GPRS, Edit, 453, "GSM_GPRS_USERNAME"},
    {P::GSM_GPRS, Secret, 454, "GSM_GPRS_PASSWORD"},
    {P::GSM_GPRS, Choice, 455, "GSM_GPRS_NETWORK_MODE"},
    {P::GSM_GPRS, Check, 456, "GSM_GPRS_ENABLE_E_SIM"},
    {P::GSM_GPRS, Edit, 457, "GSM_GPRS_E_SIM_PIN"},
    {P::GSM_GPRS, Edit, 458, "GSM_GPRS_E_SIM_APN"},
    {P::GSM_GPRS, Edit, 459, "GSM_GPRS_E_SIM_USERNAME"},
    {P::GSM_GPRS, Secret, 460, "GSM_GPRS_E_SIM_PASSWORD"},
    {P::GSM_GPRS, Choice, 461, "GSM_GPRS_E_SIM_NETWORK_MODE"},

    {P::VPN, Check, 462, "VPN_Enable"},
    {P::VPN, Choice, 463, "VPN_Associated_Interface"},

    {P::Select_Protocol, Choice, 526, "Select_Protocol_Name", {}, "CB_Select_Protocol"},

    {P::Ethernet_Connection, Edit, 527, "Eth_Conn_Device_Name"},
    {P::Ethernet_Connection, Check, 528, "Eth_Conn_DHCP_Cable"},
    {P::Ethernet_Connection, Check, 529, "Eth_Conn_DHCP_WiFi"},
    {P::Ethernet_Connection, Check, 530, "Eth_Conn_Enable_DNS"},
    {P::Ethernet_Connection, Address, 531, "Eth_Conn_Primary_DNS"},
    {P::Ethernet_Connection, Address, 532, "Eth_Conn_Secondary_DNS"},

    {P::PROFINET, Address, 533, "PROFINET_IP"},
    {P::PROFINET, Address, 534, "PROFINET_SM"},
    {P::PROFINET, Gateway, 535, "PROFINET_EN_GAT", "PROFINET_GAT"},
    {P::PROFINET, Edit, 536, "PROFINET_PORT"},
    {P::PROFINET, Edit, 537, "PROFINET_NAME_STA"},
    {P::PROFINET, Edit, 538, "PROFINET_NB_IN"},
    {P::PROFINET, Edit, 539, "PROFINET_NB_OUT"},
    {P::PROFINET, Check, 540, "PROFINET_ENABLE_DIAGNOSTIC"},
    {P::PROFINET, Edit, 541, "PROFINET_DIAGNOSTIC_ADDRESS"},

    {P::PROFINET_Master, Address, 542, "PROFINET_Master_IP"},
    {P::PROFINET_Master, Address, 543, "PROFINET_Master_SM"},
    {P::PROFINET_Master, Gateway, 544, "PROFINET_Master_EN_GAT", "PROFINET_Master_GAT"},
    {P::PROFINET_Master, Edit, 545, "PROFINET_Master_NAME_STA"},

    {P::Modbus_TCP_Slave, Address, 560, "Modbus_TCP_Slave_IP"},
    {P::Modbus_TCP_Slave, Address, 561, "Modbus_TCP_Slave_SM"},
    {P::Modbus_TCP_Slave, Gateway, 562, "Modbus_TCP_Slave_EN_GAT", "Modbus_TCP_Slave_GAT"},
    {P::Modbus_TCP_Slave, Edit, 563, "Modbus_TCP_Slave_Port"},
    {P::Modbus_TCP_Slave, Check, 564, "Modbus_TCP_Slave_Read_Input_Register"},

    {P::Modbus_TCP_Master, Address, 565, "Modbus_TCP_Master_IP"},
    {P::Modbus_TCP_Master, Address, 566, "Modbus_TCP_Master_SM"},
    {P::Modbus_TCP_Master, Gateway, 567, "Modbus_TCP_Master_EN_GAT", "Modbus_TCP_Master_GAT"},
    {P::Modbus_TCP_Master, Edit, 568, "Modbus_TCP_Master_TimeOut"},
    {P::Modbus_TCP_Master, Edit, 569, "Modbus_TCP_Master_Cyclic"},

    {P::Modbus_Slave, Choice, 570, "MODBUS_SLAVE_SERIAL"},
    {P::Modbus_Slave, Choice, 571, "MODBUS_SLAVE_BAUDRATE"},
    {P::Modbus_Slave, Choice, 572, "MODBUS_SLAVE_PARITY"},
    {P::Modbus_Slave, Choice, 573, "MODBUS_SLAVE_STOPBITS"},
    {P::Modbus_Slave, Edit, 574, "MODBUS_SLAVE_IDDEVICE"},
    {P::Modbus_Slave, Check, 575, "MODBUS_SLAVE_READ_INPUT_REGISTER"},
    {P::Modbus_Slave, Check, 576, "MODBUS_SLAVE_READ_END_LINE_RES"},

    {P::Modbus_Master, Choice, 577, "ModbusM_SERIAL"},
    {P::Modbus_Master, Choice, 578, "ModbusM_BAUDRATE"},
    {P::Modbus_Master, Choice, 579, "ModbusM_PARITY"},
    {P::Modbus_Master, Choice, 580, "ModbusM_STOPBITS"},
    {P::Modbus_Master, Edit, 581, "ModbusM_TIMEOUT"},
    {P::Modbus_Master, Edit, 582, "ModbusM_CYCLIC"},

    {P::BACnet_Slave, Address, 583, "BACnet_IP"},
    {P::BACnet_Slave, Address, 584, "BACnet_SM"},
    {P::BACnet_Slave, Gateway, 585, "BACnet_EN_GAT", "BACnet_GAT"},
    {P::BACnet_Slave, Edit, 586, "BACnet_PORT"},
    {P::BACnet_Slave, Edit, 587, "BACnet_NAME_STA"},
    {P::BACnet_Slave, Edit, 588, "BACnet_DEV_IDE"},
    {P::BACnet_Slave, Choice, 589, "BACnet_Ser_Baudrate"},
    {P::BACnet_Slave, Choice, 590, "BACnet_Ser_Parity"},
    {P::BACnet_Slave, Edit, 591, "BACnet_Ser_NAME_STA"},
    {P::BACnet_Slave, Edit, 592, "BACnet_Ser_ID"},
    {P::BACnet_Slave, Edit, 593, "BACnet_Ser_Max_Master"},
    {P::BACnet_Slave, Edit, 594, "BACnet_Ser_Max_Info_Frames"},
    {P::BACnet_Slave, Edit, 595, "BACnet_Ser_DEV_IDE"},
    {P::BACnet_Slave, Edit, 596, "BACnet_Ser_Network"},
    {P::BACnet_Slave, Check, 597, "BACnet_Desc_Chars_Limit"},

    {P::Ethernet, Address, 598, "Ethernet_IP"},
    {P::Ethernet, Address, 599, "Ethernet_SM"},
    {P::Ethernet, Gateway, 600, "Ethernet_EN_GAT", "Ethernet_GAT"},

    {P::MBus, Choice, 603, "Meter_Baud"},
    {P::MBus, Choice, 604, "Meter_Par"},
    {P::MBus, Edit, 605, "Meter_Req_Delay"},
    {P::MBus, Edit, 606, "Meter_NS_Error_Code"},
    {P::MBus, Edit, 607, "Meter_Extention_TimeOut"},

    {P::MQTT_Broker2, Edit, 608, "MQTT_Broker2_Port"},
    {P::MQTT_Broker2, Choice, 609, "MQTT_Broker2_Associated_Interface"},
    {P::MQTT_Broker2, Certificate, 610, "MQTT_Broker2_Client_Certificate"},
    {P::MQTT_Broker2, Certificate, 611, "MQTT_Broker2_Client_Key"},
    {P::MQTT_Broker2, Certificate, 612, "MQTT_Broker2_CA_Certificate"},
    {P::MQTT_Broker2, Edit, 613, "MQTT_Broker2_Client_Persistence"},
};

} // namespace

// Hands out the whole table as a read-only view. The array has static storage, so the span stays
// valid for the life of the program and may be read from any thread. Listing a row here does not
// make it visible: EditorRules decides that. Those rules set the five GSM_GPRS_E_SIM_ access rows
// and MODBUS_SLAVE_READ_END_LINE_RES to false, and other rows follow the settings. The two Heading
// rows use texts 410 and 411, the same indices as form_text::kEthernet0 and kEthernet1.
std::span<const FormRow> parGenFormRows() {
    // The array converts to a span of its full extent, so a new row needs no count updated
    // anywhere. Gaps in the text indices, such as 412, 464 and 465, are the form_text constants
    // for dialog texts that are not rows. Certificate rows hold only a file name, and the checks
    // refuse a name that is not a single path component.
    return kRows;
}

} // namespace velmoran::settings
