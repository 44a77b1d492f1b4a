// The scan window's rules without a window: the gateway address by device
// code, the reset byte and key checks, and the progress texts.

#include "core/common/files.hpp"
#include "core/mbus/scan_options.hpp"

#include <gtest/gtest.h>
#include <tuple>

using namespace velmoran;
using namespace velmoran::mbus;

TEST(ScanOptions, GatewayAddressFollowsTheDeviceCode) {
    // The folder name carries the process id, so test processes running at the same time do not
    // share or delete each other's file.
    const auto dir = std::filesystem::temp_directory_path() / ("scan_options_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "ParGen.xml";
    // One file holds both address sets. The leading space in the first PROFINET field, expected
    // back as "127", shows that values are trimmed.
    files::writeFileAtomic(file, "<Par_Gen><IP_1>10</IP_1><IP_2>1</IP_2><IP_3>2</IP_3><IP_4>3</IP_4>"
                                 "<PROFINET_IP1> 127</PROFINET_IP1><PROFINET_IP2>0</PROFINET_IP2>"
                                 "<PROFINET_IP3>0</PROFINET_IP3><PROFINET_IP4>7</PROFINET_IP4></Par_Gen>");
    // Device code 22 reads the PROFINET_IP fields and code 0 the IP_ fields. A code whose fields
    // are absent, or a file that cannot be read, gives no address at all rather than a partial
    // one.
    EXPECT_EQ(gatewayAddressFromParGen(file, 22), (std::array<std::string, 4>{"127", "0", "0", "7"}));
    EXPECT_EQ(gatewayAddressFromParGen(file, 0), (std::array<std::string, 4>{"10", "1", "2", "3"}));
    EXPECT_EQ(gatewayAddressFromParGen(file, 6), std::nullopt) << "no BACnet address in the file";
    EXPECT_EQ(gatewayAddressFromParGen(dir / "missing.xml", 22), std::nullopt);
    std::filesystem::remove_all(dir);
}

TEST(ScanOptions, ResetByteAndKeyChecks) {
    int byte = 0;
    // A blank reset byte is no error and sets the byte to -1, the value appResetRequest takes as
    // no data byte to send.
    EXPECT_EQ(checkResetByte(true, " ", byte), std::nullopt);
    EXPECT_EQ(byte, -1);
    EXPECT_EQ(checkResetByte(true, "255", byte), std::nullopt);
    EXPECT_EQ(byte, 255);
    // Values past 255 and text that is no number fail with the same message.
    EXPECT_EQ(checkResetByte(true, "256", byte), Message::text(3643));
    EXPECT_EQ(checkResetByte(true, "x", byte), Message::text(3643));
    EXPECT_EQ(checkResetByte(false, "256", byte), std::nullopt) << "ignored without the reset";

    // Cut After: 1-250 frames, the default 3 for a blank or no number.
    for (const auto &[text, frames, ok] :
         {std::tuple{"250", 250, true}, std::tuple{" 1 ", 1, true}, std::tuple{"", 3, true},
          std::tuple{"x", 3, true}, std::tuple{"300", 300, false}, std::tuple{"0", 0, false}}) {
        // n starts at -1 so each row proves checkCutAfter writes it, even for the out-of-range
        // rows 300 and 0, which still return an error.
        int n = -1;
        EXPECT_EQ(checkCutAfter(text, n).has_value(), !ok) << text;
        EXPECT_EQ(n, frames) << text;
    }

    crypto::Key key{};
    // A wrong length and a non-hex digit give two different messages, so the user is told which
    // check failed.
    EXPECT_EQ(checkWirelessKey(std::string(31, 'A'), key), Message::text(3304));
    EXPECT_EQ(checkWirelessKey(std::string(31, 'A') + "G", key), Message::text(3303));
    // Pairs of hex digits fill the 16 key bytes in order, and case does not matter: "0a" gives
    // key[10] = 0x0A and "0F" gives key[15] = 0x0F.
    EXPECT_EQ(checkWirelessKey("000102030405060708090a0b0c0d0e0F", key), std::nullopt);
    EXPECT_EQ(key[10], 0x0A);
    EXPECT_EQ(key[15], 0x0F);
}

TEST(ScanOptions, ProgressLines) {
    // For scan kind 1 the start notification gives no line, while scan kind 2 gives a text. Kind 3
    // with scan kind 2 gives another text.
    EXPECT_EQ(progressLine(1, 0, 0, 1), std::nullopt);
    EXPECT_EQ(progressLine(1, 0, 0, 2), Message::text(3627));
    // Scan kind 1 adds whether the address answered. Scan kind 2 writes the value as eight
    // zero-padded hex digits with no found mark, so 0x00345678 keeps its leading zeros.
    EXPECT_EQ(progressLine(2, 7, 0, 1), Message::lit("ID = 7\t[NOT FOUND]"));
    EXPECT_EQ(progressLine(2, 7, 1, 1), Message::lit("ID = 7\t[FOUND]"));
    EXPECT_EQ(progressLine(2, 0x00345678, 1, 2), Message::lit("ID = 00345678"));
    EXPECT_EQ(progressLine(3, 0, 0, 2), Message::text(3628));
    // Device code 22 hides the node start addresses that code 0 offers.
    EXPECT_FALSE(offersNodeStartAddresses(22));
    EXPECT_TRUE(offersNodeStartAddresses(0));
}

// The progress line and bar follow the engine's notifications in the order it sends them.
TEST(ScanOptions, ProgressOfARun) {
    using std::chrono::seconds;
    ScanProgress primary;
    // Before any notification the text says the gateway is being reached. Elapsed time is h:mm:ss,
    // with the hours not padded.
    EXPECT_EQ(primary.text(seconds(3)), "Connecting to the gateway - elapsed 0:00:03");
    primary.onWired(1, 0, 0, 1);
    // The text names the next address to probe, counted from 1 out of the 251 addresses 0 to 250.
    // The start notification sets it to address 0 and 0 percent.
    EXPECT_EQ(primary.text(seconds(0)), "Address 0 (1 of 251) - found 0 - elapsed 0:00:00");
    EXPECT_EQ(primary.percent(), 0);
    primary.onWired(2, 0, 0, 1);
    // The third argument is a found flag for one address, and ScanProgress adds the flags into its
    // found count. With two addresses done after 3723 s, the 249 left take 249 × 3723 / 2 =
    // 463513.5 s, shown truncated as 128:45:13.
    primary.onWired(2, 1, 1, 1);
    // The time left follows the pace so far: 249 addresses at 3723 s per two.
    EXPECT_EQ(primary.text(seconds(3723)),
              "Address 2 (3 of 251) - found 1 - elapsed 1:02:03 - left 128:45:13");
    // Reporting the last address gives 100 percent, and the shown address stops at 250 instead of
    // moving past the range.
    primary.onWired(2, 250, 0, 1);
    EXPECT_EQ(primary.percent(), 100);
    EXPECT_EQ(primary.text(seconds(0)).substr(0, 22), "Address 250 (251 of 25");

    ScanProgress secondary;
    // In a secondary search the percentage comes from the mask: "5FFFFFFF" gives 50 and "95FFFFFF"
    // gives 95.
    secondary.onWired(1, 0, 0, 2);
    secondary.mask = "5FFFFFFF";
    EXPECT_EQ(secondary.percent(), 50);
    secondary.onWired(2, 0x51234567, 1, 2);
    secondary.mask = "95FFFFFF";
    EXPECT_EQ(secondary.text(seconds(10)), "Mask 95FFFFFF - found 1 - elapsed 0:00:10");
    EXPECT_EQ(secondary.percent(), 95);
    // The share of the numbers settled, not the top digit: deep in the tree, and
    // just past a level's last digit (the engine shows 10 there).
    for (const auto &[mask, share] : std::vector<std::pair<std::string, double>>{{"FFFFFFFF", 0.0},
                                                                                 {"10FFFFFF", 0.10},
                                                                                 {"19FFFFFF", 0.19},
                                                                                 {"1:FFFFFF", 0.20},
                                                                                 {"99999999", 0.99999999},
                                                                                 {":FFFFFFF", 1.0}}) {
        // done() reads the settled digits as a decimal fraction, and ':' counts as ten. So
        // "1:FFFFFF" is 0.1 + 10 × 0.01 = 0.20, and ":FFFFFFF" is 1.0.
        secondary.mask = mask;
        EXPECT_NEAR(secondary.done(), share, 1e-9) << mask;
    }
    // The network form names the address and the UDP port to check. The serial form, flag true,
    // begins the same way with the device path.
    EXPECT_EQ(analyzerNotFoundDetail("127.0.0.1", false, 10000),
              " (127.0.0.1)\nCheck that the gateway is switched on, that 127.0.0.1 is its address, and that "
              "UDP port 10000 is open between this computer and the gateway (firewall, router).");
    EXPECT_TRUE(analyzerNotFoundDetail("/dev/ttyUSB0", true, 10000).starts_with(" (/dev/ttyUSB0)\nCheck"));
    // One meter is written in the singular. The time left is appended only when the third argument
    // is given.
    EXPECT_EQ(listeningText(1, seconds(61)), "Listening - 1 meter heard - elapsed 0:01:01");
    EXPECT_EQ(listeningText(0, seconds(5), seconds(55)),
              "Listening - 0 meters heard - elapsed 0:00:05 - left 0:00:55");
}
