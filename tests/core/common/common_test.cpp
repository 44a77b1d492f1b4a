/*
 * Checks the shared helpers one area at a time: field checks, text, JSON quoting and numbers, XML
 * writing and reading, and the file layer. The file tests each make a temporary folder named after
 * the process id. They empty it first and remove it at the end, so leftovers of an earlier run or
 * another process do not mix in. Tests that change the umask set it to 022, which fixes the
 * expected modes, and put the old mask back afterwards. The fixtures use POSIX calls such as
 * mkfifo, umask and symbolic links.
 */
#include "core/common/checks.hpp"
#include "core/common/damaged.hpp"
#include "core/common/files.hpp"
#include "core/common/json.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"

#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace velmoran;
using namespace velmoran::checks;
namespace fs = std::filesystem;

// Blanks around the address are allowed. There must be exactly four parts, each a decimal number
// from 0 to 255 with no sign or empty part.
TEST(Checks, DottedIPv4) {
    for (const char *ok : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.1.2.3", " 1.2.3.4 "})
        EXPECT_TRUE(isDottedIPv4(ok)) << ok;
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "a.b.c.d", "1.2.3.-4"})
        EXPECT_FALSE(isDottedIPv4(bad)) << bad;
}

TEST(Checks, TrueLettersAndHosts) {
    // readTrue accepts the word true in any case but not "1" or an empty string.
    // isLettersAndDigits refuses spaces and underscores. matchesHostOrUrl takes a bare host or a
    // URL with a scheme and path, in any case.
    EXPECT_TRUE(readTrue("TRUE"));
    EXPECT_TRUE(readTrue("true"));
    EXPECT_FALSE(readTrue("1"));
    EXPECT_FALSE(readTrue(""));
    EXPECT_TRUE(isLettersAndDigits("abc123XYZ"));
    EXPECT_FALSE(isLettersAndDigits("ab c"));
    EXPECT_FALSE(isLettersAndDigits("ab_c"));
    EXPECT_TRUE(matchesHostOrUrl("broker.example.com"));
    EXPECT_TRUE(matchesHostOrUrl("HTTPS://Broker.Example.COM/path"));
    EXPECT_FALSE(matchesHostOrUrl("not a host"));
}

TEST(Text, Helpers) {
    EXPECT_EQ(text::trim("  a b \t"), "a b");
    EXPECT_TRUE(text::equalsIgnoreCase("MqTt", "mqtt"));
    // toIntDef returns the default as soon as any character is not part of the number, as in
    // "12x".
    EXPECT_EQ(text::toIntDef("12x", -1), -1);
    EXPECT_EQ(text::toIntDef("-12", 0), -12);
    // Two separators in a row give an empty field between them.
    EXPECT_EQ(text::split("a;;b", ';'), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(text::length("\xC3\xA4\xE2\x82\xAC"), 2u); // counts code points, not bytes
    // Byte 0x80 in Windows-1252 is the euro sign, whose UTF-8 form is E2 82 AC.
    EXPECT_EQ(text::fromWindows1252("\x80"), "\xE2\x82\xAC");
}

TEST(Json, EscapingAndNumbers) {
    EXPECT_EQ(json::quote("a/b\"\\\n\x01"), "\"a\\/b\\\"\\\\\\n\\u0001\"");
    EXPECT_EQ(json::quote("\xC3\xA9"), "\"\\u00E9\"");
    // Only characters below 32 and above 127 are escaped: DEL (127) and "~" stay as they are.
    EXPECT_EQ(json::quote("~\x7F\xC2\x80"), "\"~\x7F\\u0080\"");
    EXPECT_EQ(json::quote("\xF0\x9F\x98\x80"), "\"\\uD83D\\uDE00\"");
    json::Value v = json::Value::object();
    v.add("b", 1);
    v.add("a", json::Value::number("2.5"));
    v.add("c", json::Value::array());
    // Members keep the order they were added in (b, a, c) rather than being sorted.
    EXPECT_EQ(v.dump(), "{\"b\":1,\"a\":2.5,\"c\":[]}");
    // isNumber refuses an empty string, a leading zero, a trailing dot, a plus sign, hex and a
    // leading blank.
    for (const char *bad : {"", "01", "1.", "+1", "0x10", " 1"})
        EXPECT_FALSE(json::isNumber(bad)) << bad;
    json::Value broken = json::Value::object();
    broken.add("qos", json::Value::number(""));
    // An empty number is caught when dumping, not when adding. The error's member() names the key,
    // so the bad setting can be reported.
    try {
        broken.dump();
        FAIL() << "an empty number must not be written";
    } catch (const json::NumberError &e) {
        EXPECT_NE(std::string(e.member()).find("qos"), std::string::npos);
    }
}

TEST(Xml, WriterOrderCommentAndRootReading) {
    pugi::xml_document doc;
    auto root = xml::beginDocument(doc, "Root", "1.000");
    xml::addText(root, "B", "x&y");
    xml::addText(root, "A", "");
    std::string s = xml::toString(doc);
    // The version comment is written inside the root, after its opening tag.
    EXPECT_LT(s.find("<Root>"), s.find("SW_VERSION = 1.000"));
    // Children keep the order they were added in. The "<A" search also matches an empty element
    // written as self-closing.
    EXPECT_LT(s.find("<B>"), s.find("<A"));

    auto back = xml::loadString(s, "t.xml");
    EXPECT_EQ(xml::childText(xml::root(back), "B"), "x&y");
    EXPECT_EQ(xml::childText(xml::root(back), "Missing", "def"), "def");
    // Mismatched tags make loadString throw ParseError.
    EXPECT_THROW(xml::loadString("<a><b></a>", "bad.xml"), xml::ParseError);
}

TEST(Files, AtomicWriteKeepsOldFileOnFailureAndRefusesBadNames) {
    fs::path dir = fs::temp_directory_path() / ("velmoran_files_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path f = dir / "a.xml";
    files::writeFileAtomic(f, "one");
    files::writeFileAtomic(f, "two");
    EXPECT_EQ(files::readFile(f), "two");
    // A destination folder that does not exist is an error; it is not created.
    EXPECT_THROW(files::writeFileAtomic(dir / "missing" / "b.xml", "x"), files::FileError);
    {
        // A write that fails half-way (the disk refuses more bytes) leaves the old file.
        support::FileSizeLimit limit(2);
        // The limit lasts only for this block, so the read below runs without it.
        EXPECT_THROW(files::writeFileAtomic(f, "three and more"), files::FileError);
    }
    EXPECT_EQ(files::readFile(f), "two");
    // A name is refused if it is empty, made of dots only, holds a separator of either kind, a
    // drive prefix or a line break. Double dots inside a longer name or at either end of it are
    // accepted.
    for (const char *bad : {"", ".", "..", "...", "a/b", "a\\b", "../x", "..\\x", "C:x", "a\nb"})
        EXPECT_FALSE(files::isSinglePathComponent(bad)) << bad;
    for (const char *good : {"Plant 7 (north)", "ca..pem", "Line..2", "..hidden", "end..", ".profile"})
        EXPECT_TRUE(files::isSinglePathComponent(good)) << good;
    fs::remove_all(dir);
}

TEST(Files, ReadsTakeOnlyOrdinaryFilesOfSaneSize) {
    fs::path dir = fs::temp_directory_path() / ("velmoran_reads_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Each of these would stall a read forever or until memory runs out.
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.xml");
    { std::ofstream(dir / "huge.xml").put('x'); }
    fs::resize_file(dir / "huge.xml", files::kMaxReadSize + 1); // sparse: no disk used
    // Each kind of file is refused with FileError, and the error names the file.
    for (const char *name : {"fifo.xml", "zero.xml", "huge.xml"}) {
        try {
            files::readFile(dir / name);
            ADD_FAILURE() << name;
        } catch (const files::FileError &e) {
            EXPECT_EQ(e.file(), dir / name);
        }
    }
    // readOrdinaryFileIn returns nullopt for a file that is not ordinary, but still throws for one
    // that is too large.
    EXPECT_THROW(files::readOrdinaryFileIn(dir, "huge.xml"), files::FileError);
    EXPECT_EQ(files::readOrdinaryFileIn(dir, "fifo.xml"), std::nullopt);
    // The size limit is inclusive: exactly kMaxReadSize bytes are read in full.
    fs::resize_file(dir / "huge.xml", files::kMaxReadSize);
    EXPECT_EQ(files::readFile(dir / "huge.xml").size(), files::kMaxReadSize);
    fs::remove_all(dir);
}

TEST(Files, OwnerOnlyFilesAreCreatedUnreadableForOthers) {
    fs::path dir = fs::temp_directory_path() / ("velmoran_modes_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // With umask 022, a new plain file gets rw-r--r-- and an OwnerOnly file gets rw-------.
    const mode_t oldMask = ::umask(022);
    files::writeFileAtomic(dir / "secret.xml", "s", files::Readers::OwnerOnly);
    files::writeFileAtomic(dir / "plain.xml", "p");
    EXPECT_EQ(fs::status(dir / "secret.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir / "plain.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    // A file that exists keeps the permissions its owner gave it; one holding
    // secrets is narrowed to its owner, never widened.
    const fs::perms ownerRw = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(dir / "plain.xml", ownerRw | fs::perms::group_read);
    files::writeFileAtomic(dir / "plain.xml", "p2");
    EXPECT_EQ(fs::status(dir / "plain.xml").permissions() & fs::perms::all, ownerRw | fs::perms::group_read);
    files::writeFileAtomic(dir / "plain.xml", "p3", files::Readers::OwnerOnly);
    EXPECT_EQ(fs::status(dir / "plain.xml").permissions() & fs::perms::all, ownerRw);
    // Owner read plus group read becomes owner read alone: group is dropped, and owner write is
    // not added back.
    fs::permissions(dir / "secret.xml", fs::perms::owner_read | fs::perms::group_read);
    files::writeFileAtomic(dir / "secret.xml", "s2", files::Readers::OwnerOnly);
    EXPECT_EQ(fs::status(dir / "secret.xml").permissions() & fs::perms::all, fs::perms::owner_read);
    ::umask(oldMask);
    fs::remove_all(dir);
}

TEST(Files, AtomicWriteOverASymbolicLinkFollowsItOnlyWhereAsked) {
    fs::path dir = fs::temp_directory_path() / ("velmoran_links_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "project");
    fs::path target = dir / "shared" / "ParGen.xml";
    files::writeFileAtomic(target, "old");
    const fs::perms groupRead = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, groupRead);
    // A relative link, and a link to that link.
    fs::path link = dir / "project" / "ParGen.xml";
    fs::create_symlink("../shared/ParGen.xml", link);
    fs::path second = dir / "second.xml";
    fs::create_symlink(link, second);

    // A destination the user named is written through, wherever it leads.
    files::writeFileAtomic(second, "new", files::Readers::Everyone, files::Links::Follow);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(second)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(files::readFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, groupRead);

    // A project file is written through only while the link stays in its
    // folder: not out of it, nor through a sub-folder that is a link out of it.
    fs::create_directory_symlink("../shared", dir / "project" / "sub");
    fs::create_symlink("sub/ParGen.xml", dir / "project" / "viaSub.xml");
    // Without Follow, a link out of its folder is refused, and so is a link through a sub-folder
    // that is itself a link out. The error names the file and leaves the target untouched.
    for (const fs::path &out : {link, dir / "project" / "viaSub.xml"}) {
        try {
            files::writeFileAtomic(out, "lost");
            ADD_FAILURE() << out;
        } catch (const files::FileError &e) {
            EXPECT_EQ(e.file(), out);
            EXPECT_NE(std::string(e.what()).find(out.filename().string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(files::readFile(target), "new");
    files::writeFileAtomic(second, "inside"); // second.xml's folder holds shared/ParGen.xml
    EXPECT_EQ(files::readFile(target), "inside");

    // A link whose target does not exist yet gets it created.
    fs::create_symlink("made.xml", dir / "dangling.xml");
    files::writeFileAtomic(dir / "dangling.xml", "made");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "dangling.xml")));
    EXPECT_EQ(files::readFile(dir / "made.xml"), "made");

    // A generated file replaces the link itself and takes none of its target's mode.
    const mode_t oldMask = ::umask(022);
    // Replace writes a new file in the link's place. Its mode comes from umask 022, rw-r--r--, not
    // from the target's mode.
    files::writeFileAtomic(link, "image", files::Readers::Everyone, files::Links::Replace);
    ::umask(oldMask);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(files::readFile(link), "image");
    EXPECT_EQ(fs::status(link).permissions() & fs::perms::all, groupRead | fs::perms::others_read);
    EXPECT_EQ(files::readFile(target), "inside");

    // A loop of links is refused instead of followed forever.
    fs::create_symlink("loop_b", dir / "loop_a");
    fs::create_symlink("loop_a", dir / "loop_b");
    EXPECT_THROW(files::writeFileAtomic(dir / "loop_a", "x", files::Readers::Everyone, files::Links::Follow),
                 files::FileError);
    fs::remove_all(dir);
}

TEST(Files, TheDamagedCopyNeverFollowsALinkAtEitherEnd) {
    fs::path dir = fs::temp_directory_path() / ("velmoran_damaged_links_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    fs::create_directories(dir / "outside");
    const fs::path file = dir / "project" / "ModbusM_SetAccess.xml";
    // The path of the copy that the guard writes a damaged file's bytes to.
    const fs::path copy = files::DamagedFileGuard::damagedCopyOf(file);
    const fs::path outsideFile = dir / "outside" / "precious.txt";
    files::writeFileAtomic(outsideFile, "precious");

    // A link in the copy's place is replaced by a file of its own; its target stays as it was.
    files::writeFileAtomic(file, "<Root><unclosed>");
    fs::create_symlink(outsideFile, copy);
    files::DamagedFileGuard guard;
    // beforeSave copies each file marked damaged to its damaged-copy path.
    guard.markDamaged(file);
    guard.beforeSave();
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(copy)));
    EXPECT_EQ(files::readFile(copy), "<Root><unclosed>");
    EXPECT_EQ(files::readFile(outsideFile), "precious");

    // A project file that is a link is not copied: its target's bytes never enter the project.
    fs::remove(copy);
    fs::remove(file);
    fs::create_symlink(outsideFile, file);
    guard.markDamaged(file);
    // A linked project file is skipped without an error, and no copy appears.
    EXPECT_NO_THROW(guard.beforeSave());
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    EXPECT_EQ(files::readFile(outsideFile), "precious");
    fs::remove_all(dir);
}
