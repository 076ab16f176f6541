// Sealing the remembered password: it opens again for the same key, never stands in the blob in
// the clear, and a blob that was altered or whose key is gone does not open. The Secret Service
// is off in these tests; the key file lives in a scratch folder.
#include "platform/DataProtection.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lirnato-protection-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        platform::SetSecretServiceEnabled(false);
        platform::SetDataProtectionFolder(root / "lirnato");
    }
    void TearDown() override {
        platform::SetDataProtectionFolder({});
        fs::remove_all(root);
    }
    fs::path KeyFile() const { return root / "lirnato" / "protection.key"; }

    fs::path root;
};

TEST_F(DataProtectionTest, SealsAndOpensWithAPrivateKeyFile) {
    const auto secret = Bytes("segreto-123");
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(platform::ProtectData(secret, blob));
    EXPECT_EQ(std::search(blob.begin(), blob.end(), secret.begin(), secret.end()), blob.end());

    struct stat st {};
    ASSERT_EQ(stat(KeyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777u, 0600u);
    EXPECT_EQ(st.st_size, 32);

    std::vector<std::uint8_t> blob2;
    ASSERT_TRUE(platform::ProtectData(secret, blob2));
    EXPECT_NE(blob, blob2);  // a fresh nonce each time

    // A new run of the program: the key comes from the file again.
    platform::SetDataProtectionFolder(root / "lirnato");
    std::vector<std::uint8_t> opened;
    ASSERT_TRUE(platform::UnprotectData(blob, opened));
    EXPECT_EQ(opened, secret);

    std::vector<std::uint8_t> empty;
    ASSERT_TRUE(platform::ProtectData({}, blob));
    ASSERT_TRUE(platform::UnprotectData(blob, empty));
    EXPECT_TRUE(empty.empty());
}

TEST_F(DataProtectionTest, BlobsThatNoLongerOpenGiveNothing) {
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(platform::ProtectData(Bytes("pw"), blob));
    std::vector<std::uint8_t> out;

    auto altered = blob;
    altered.back() ^= 1;
    EXPECT_FALSE(platform::UnprotectData(altered, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(platform::UnprotectData(Bytes("pw"), out));  // plain bytes, not a blob
    EXPECT_FALSE(platform::UnprotectData({}, out));
    auto serviceBlob = blob;
    serviceBlob[4] = 'S';  // keeper turned off
    EXPECT_FALSE(platform::UnprotectData(serviceBlob, out));

    // Another key (another user, or the key file lost and made anew).
    fs::remove(KeyFile());
    platform::SetDataProtectionFolder(root / "lirnato");
    EXPECT_FALSE(platform::UnprotectData(blob, out));
    ASSERT_TRUE(platform::ProtectData(Bytes("x"), altered));
    EXPECT_FALSE(platform::UnprotectData(blob, out));
}

TEST_F(DataProtectionTest, BrokenKeyFileIsReplacedAndUnreachableFolderFails) {
    fs::create_directories(KeyFile().parent_path());
    std::ofstream(KeyFile()) << "short";
    std::vector<std::uint8_t> blob;
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(platform::ProtectData(Bytes("pw"), blob));
    EXPECT_EQ(fs::file_size(KeyFile()), 32u);
    ASSERT_TRUE(platform::UnprotectData(blob, out));

    std::ofstream(root / "file") << "x";
    platform::SetDataProtectionFolder(root / "file" / "below");
    EXPECT_FALSE(platform::ProtectData(Bytes("pw"), blob));
    EXPECT_TRUE(blob.empty());
}

}  // namespace
