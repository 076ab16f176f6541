// The registry file: values of every type come back with their exact bytes, the file is private
// and replaced whole, and a damaged or foreign file is read as far as it goes and never lost.
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/Utf16Bytes.h"

namespace {

namespace fs = std::filesystem;
using platform::RegistryValue;

// Drives the registry calls against a file in a temporary folder and checks both what the calls
// return and the text on disk. Values are raw bytes with a type number, built here or from UTF-16
// text. Most tests open a key, write through it and close it, then look at the file or open the
// key again. Others plant a damaged file first, to see what is read from it and what survives the
// next write.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        // The two folders above the file don't exist yet, so the first write has to create them.
        file = folder.Path() / "config" / "lirnato" / "registry.reg";
        platform::SetRegistryFile(file);
    }
    // Clears the path so that later tests don't use this test's folder.
    void TearDown() override { platform::SetRegistryFile({}); }

    // The leading :: selects the support helper; without it the name would find this method
    // itself.
    std::string FileText() const { return ::FileText(file); }
    // Bypasses the registry code to plant a file as another program might have left it. Binary
    // mode keeps the CR LF pairs as given.
    void WriteFile(const std::string& text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    TempFolder folder{"lirnato-registry"};
    fs::path file;
};

struct ValueCase {
    // Serves as the value's name in the registry and as the label of a failure.
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

TEST_F(RegistryTest, EveryValueComesBackExactlyAndTheFileIsPrivate) {
    // Several entries don't fit their type, such as a one-byte dword, text of odd size or half a
    // surrogate pair. They must still come back byte for byte, with the type number unchanged.
    const std::vector<ValueCase> cases = {
        {"dword", platform::kRegDword, Bytes({0x01, 0x00, 0x00, 0x80})},
        {"short dword", platform::kRegDword, Bytes({0x07})},
        {"text", platform::kRegString, Utf16Bytes(u"mario \"il\" \\rossi\\ è €")},
        {"empty text", platform::kRegString, {}},
        {"text with line break", platform::kRegString, Utf16Bytes(u"a\r\nb")},
        {"text with NUL", platform::kRegString, Utf16Bytes(std::u16string(u"a\0b", 3))},
        {"broken pair", platform::kRegString, Utf16Bytes(std::u16string(1, char16_t(0xD800)))},
        {"odd-sized text", platform::kRegString, Bytes({0x41})},
        {"binary", platform::kRegBinary, std::vector<std::uint8_t>(200, 0xA5)},
        {"empty binary", platform::kRegBinary, {}},
        {"expandable", platform::kRegExpandString, Utf16Bytes(u"%HOME%")},
        {"odd type", 0x1234, Bytes({0, 1, 2})},
    };
    const auto key =
        platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, u"Software\\Quorvia\\VXT",
                                  platform::RegistryOpen::Create);
    ASSERT_NE(key, platform::kNoRegistryKey);
    for (const ValueCase& c : cases) {
        // Widening char by char works because the names are plain ASCII.
        std::u16string name(c.name, c.name + std::strlen(c.name));
        ASSERT_TRUE(platform::SetRegistryValue(key, name, c.type, c.data)) << c.name;
    }
    platform::CloseRegistryKey(key);

    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Owner access alone, for the file and for its folder below; the mask drops the file type bits
    // from the mode.
    EXPECT_EQ(st.st_mode & 0777u, 0600u);
    EXPECT_EQ(stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777u, 0700u);
    const std::string text = FileText();
    // Searching backwards from position 0 can match just at the start, so the header has to be the
    // first thing in the file.
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Quorvia\\VXT]"), std::string::npos);
    // The bytes 01 00 00 80 are little-endian, so the number is written as 80000001.
    EXPECT_NE(text.find("\"dword\"=dword:80000001"), std::string::npos);
    // Quotes and backslashes inside the text get a backslash in front; the accented letter and the
    // euro sign stay as they are.
    EXPECT_NE(text.find("\"text\"=\"mario \\\"il\\\" \\\\rossi\\\\ è €\""), std::string::npos);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);

    // Reopened, with another letter case, through the file alone.
    const auto again =
        platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, u"software\\QUORVIA\\vxt",
                                  platform::RegistryOpen::Existing);
    ASSERT_NE(again, platform::kNoRegistryKey);
    for (const ValueCase& c : cases) {
        std::u16string name(c.name, c.name + std::strlen(c.name));
        const auto value = platform::QueryRegistryValue(again, name);
        ASSERT_TRUE(value.has_value()) << c.name;
        EXPECT_EQ(value->type, c.type) << c.name;
        EXPECT_EQ(value->data, c.data) << c.name;
    }
    EXPECT_FALSE(platform::QueryRegistryValue(again, u"missing").has_value());
    platform::CloseRegistryKey(again);
    // The value is still in the file, but a closed key no longer reaches it.
    EXPECT_FALSE(platform::QueryRegistryValue(again, u"dword").has_value());
}

TEST_F(RegistryTest, SeveralValuesAreWrittenAllOrNone) {
    const auto key =
        platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, u"Software\\Quorvia\\VXT",
                                  platform::RegistryOpen::Create);
    ASSERT_NE(key, platform::kNoRegistryKey);
    const std::vector<std::uint8_t> one = Bytes({1, 0, 0, 0});
    const std::vector<std::uint8_t> name = Utf16Bytes(u"anna");
    const platform::NamedRegistryValue both[] = {{u"RememberPassword", platform::kRegDword, one},
                                                 {u"Uid", platform::kRegString, name}};
    ASSERT_TRUE(platform::SetRegistryValues(key, both));
    const std::string written = FileText();
    // Both values stand on adjacent lines, in the order given.
    EXPECT_NE(written.find("\"RememberPassword\"=dword:00000001\n\"Uid\"=\"anna\""),
              std::string::npos);

    // One name that can't stand in the file: none of them is written.
    const platform::NamedRegistryValue refused[] = {{u"Uid", platform::kRegString, one},
                                                    {u"bad\nname", platform::kRegDword, one}};
    EXPECT_FALSE(platform::SetRegistryValues(key, refused));
    // The first entry has an acceptable name, so writing one by one would have changed Uid before
    // the second failed. Comparing the whole text shows that nothing was touched.
    EXPECT_EQ(FileText(), written);
    platform::CloseRegistryKey(key);
    EXPECT_FALSE(platform::SetRegistryValues(key, both));
}

TEST_F(RegistryTest, OpeningFailsWithoutKeyOrReadableFileAndLeavesTheFileAlone) {
    using platform::RegistryOpen;
    using platform::RegistryRoot;
    EXPECT_EQ(platform::OpenRegistryKey(RegistryRoot::CurrentUser, u"Software\\X",
                                        RegistryOpen::Existing),
              platform::kNoRegistryKey);
    // A failed open with Existing must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(file));
    // The doubled separator makes an empty key name in the middle, which is refused even with
    // Create.
    EXPECT_EQ(platform::OpenRegistryKey(RegistryRoot::CurrentUser, u"Software\\\\X",
                                        RegistryOpen::Create),
              platform::kNoRegistryKey);

    // A file that exists but is not a regular readable file is never replaced.
    fs::create_directories(file);
    EXPECT_EQ(
        platform::OpenRegistryKey(RegistryRoot::CurrentUser, u"Software\\X", RegistryOpen::Create),
        platform::kNoRegistryKey);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(RegistryTest, ForeignAndDamagedLinesAreReadAsFarAsTheyGoAndKept) {
    // Mixes good lines with bad ones: a string without its closing quote, invalid hex, a hex value
    // continued on a second line, an unnamed value, and one key listed twice in different letter
    // case.
    WriteFile(
        "Windows Registry Editor Version 5.00\r\n"
        "; written by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Quorvia\\VXT]\r\n"
        "\"Uid\"=\"anna\"\r\n"
        "\"Broken\"=\"no closing quote\r\n"
        "\"Pw\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "@=dword:0000002a\r\n"
        "\"Bad hex\"=hex:zz\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"RememberPassword\"=\"1\"\r\n"
        "[HKEY_CURRENT_USER\\software\\quorvia\\vxt]\r\n"
        "\"Uid\"=\"later wins\"\r\n");
    const auto key =
        platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, u"Software\\Quorvia\\VXT",
                                  platform::RegistryOpen::Existing);
    ASSERT_NE(key, platform::kNoRegistryKey);
    // Both sections with this key's name count as one key, and the later Uid replaces "anna". The
    // value name is matched without regard to case too.
    EXPECT_EQ(platform::QueryRegistryValue(key, u"uid")->data, Utf16Bytes(u"later wins"));
    // The backslash joins the two lines, so 01,02 and 03,04 give four bytes.
    EXPECT_EQ(platform::QueryRegistryValue(key, u"Pw")->data, Bytes({1, 2, 3, 4}));
    // The empty name addresses the value written as @.
    EXPECT_EQ(platform::QueryRegistryValue(key, u"")->type, platform::kRegDword);
    EXPECT_FALSE(platform::QueryRegistryValue(key, u"Broken").has_value());

    // Adding a value rewrites the file, and lines that could not be read as values must be carried
    // over, along with other programs' keys.
    ASSERT_TRUE(platform::SetRegistryValue(key, u"New", platform::kRegDword, Bytes({1, 0, 0, 0})));
    platform::CloseRegistryKey(key);
    const std::string text = FileText();
    for (const char* kept : {"; written by hand", "\"Broken\"=\"no closing quote",
                             "\"Bad hex\"=hex:zz", "[HKEY_CURRENT_USER\\Software\\Other]",
                             "\"RememberPassword\"=\"1\"", "\"New\"=dword:00000001"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    }
    // The planted file ended its lines with CR LF; the rewritten one uses LF alone.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(RegistryText, WritingWhatWasReadIsStable) {
    // Each piece breaks the format in its own way: a continuation that runs into another value, an
    // unknown escape, an unclosed section, a nine-digit dword, 300 hex digits without commas, and
    // a last line ending in a backslash.
    const std::string damaged =
        "REGEDIT4\n[A]\n\"x\"=hex(7):41,00,\\\n\"y\"=\"\\q\"\n[-B]\n[C\n\"z\"=dword:123456789\n"
        "\"long\"=hex:" +
        std::string(300, '0') + "\njunk\\";
    const std::string once = platform::FormatRegistryText(platform::ParseRegistryText(damaged));
    // The first pass may change damaged text, so its output is not compared with the input. A
    // second pass must change nothing, or the file would drift a little with every save.
    EXPECT_EQ(platform::FormatRegistryText(platform::ParseRegistryText(once)), once);
}

}  // namespace
