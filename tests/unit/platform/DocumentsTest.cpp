// "My Documents" on Linux: where it is, that it is created private, and how the program's file
// names map into it (and never out of it).
#include "platform/Documents.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch home with the environment pointed at it; everything is put back afterwards.
class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/lirnato-documents-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "LIRNATO_DOCUMENTS"}) {
            const char* value = getenv(name);
            // The text is copied because later setenv calls may invalidate the pointer from
            // getenv. An empty optional records that the variable was unset, which differs from
            // being set to an empty text.
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        // The home directory itself is not created, so the default folder must be made together
        // with its missing parents.
        setenv("HOME", (root / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("LIRNATO_DOCUMENTS");
    }
    void TearDown() override {
        // The chosen folder outlives a single test, so it is cleared here; otherwise it would
        // override the environment in the next one.
        platform::SetDocumentsFolder({});
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(root);
    }

    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        // The mask drops the file type and keeps the permission bits. A failed stat gives 0, which
        // cannot be mistaken for the expected 0700.
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777u : 0u;
    }

    fs::path root;
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(DocumentsTest, DefaultFolderIsCreatedPrivateUnderTheDataHome) {
    fs::path expected = root / "home" / ".local" / "share" / "lirnato";
    EXPECT_EQ(platform::DocumentsFolder(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(Mode(expected), 0700u);

    // The folder is asked for again after each change to the environment, so a result cached from
    // the first call would fail here.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    EXPECT_EQ(platform::DocumentsFolder(), root / "data" / "lirnato");
    EXPECT_EQ(Mode(root / "data" / "lirnato"), 0700u);

    setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    EXPECT_EQ(platform::DocumentsFolder(), expected);
}

// The setter wins over LIRNATO_DOCUMENTS, which wins over XDG_DATA_HOME. Both of the stronger
// sources name the folder itself, with no "lirnato" appended.
TEST_F(DocumentsTest, EnvironmentAndSetterMoveTheFolder) {
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("LIRNATO_DOCUMENTS", (root / "env").c_str(), 1);
    EXPECT_EQ(platform::DocumentsFolder(), root / "env");

    platform::SetDocumentsFolder(root / "option" / "docs");
    EXPECT_EQ(platform::DocumentsFolder(), root / "option" / "docs");
    EXPECT_TRUE(fs::is_directory(root / "option" / "docs"));

    platform::SetDocumentsFolder({});
    EXPECT_EQ(platform::DocumentsFolder(), root / "env");
}

// A regular file in the folder's place cannot become a directory. The failure is an empty path,
// and mapping an otherwise valid name must pass it on instead of building a path from nothing.
TEST_F(DocumentsTest, FolderThatIsAFileFails) {
    std::ofstream(root / "file") << "x";
    platform::SetDocumentsFolder(root / "file");
    EXPECT_TRUE(platform::DocumentsFolder().empty());
    EXPECT_TRUE(platform::MapDeviceFileName(std::string_view("My Documents\\Lirnato.tab")).empty());
}

struct NameCase {
    const char* deviceName;
    const char* expected;  // below the folder; nullptr when refused
};

class FileNames : public DocumentsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, MapIntoTheFolderOrAreRefused) {
    platform::SetDocumentsFolder(root / "docs");
    const NameCase& c = GetParam();
    fs::path mapped = platform::MapDeviceFileName(std::string_view(c.deviceName));
    if (c.expected == nullptr) {
        EXPECT_TRUE(mapped.empty()) << mapped;
    } else {
        fs::path want = root / "docs";
        if (*c.expected != '\0') {
            want /= c.expected;
        }
        EXPECT_EQ(mapped, want.lexically_normal());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNames,
    ::testing::Values(
        NameCase{"My Documents\\Lirnato.tab", "Lirnato.tab"},
        NameCase{"\\My Documents\\LRN-Config.txt", "LRN-Config.txt"},
        NameCase{"\\MY DOCUMENTS\\Lirnato.tab", "Lirnato.tab"},
        NameCase{"My Documents/sub\\x.txt", "sub/x.txt"},
        NameCase{"My Documents\\Citt\xE0.txt", "Citt\xC3\xA0.txt"},  // as UTF-8
        NameCase{"My Documents", ""}, NameCase{"Lirnato.tab", nullptr}, NameCase{"", nullptr},
        NameCase{"\\Windows\\Lirnato.tab", nullptr}, NameCase{"C:\\My Documents\\x", nullptr},
        NameCase{"\\\\My Documents\\x", nullptr}, NameCase{"My Documents\\", nullptr},
        NameCase{"My Documents\\\\x", nullptr}, NameCase{"My Documents\\..\\x", nullptr},
        NameCase{"My Documents\\a\\..\\..\\x", nullptr}, NameCase{"My Documents\\.", nullptr},
        NameCase{"My Documents/../../etc/passwd", nullptr}, NameCase{"My Documentsx\\y", nullptr}));

TEST_F(DocumentsTest, WideNamesAndZeroBytes) {
    platform::SetDocumentsFolder(root / "docs");
    EXPECT_EQ(platform::MapDeviceFileName(std::u16string_view(u"My Documents\\\u20AC.txt")),
              root / "docs" / "\xE2\x82\xAC.txt");
    // The length is explicit because a plain literal would end at the zero byte and leave the
    // valid name "My Documents\a". The count is 12 for the prefix, then the backslash, a, the zero
    // and b: 16.
    EXPECT_TRUE(platform::MapDeviceFileName(std::string_view("My Documents\\a\0b", 16)).empty());
}

}  // namespace
