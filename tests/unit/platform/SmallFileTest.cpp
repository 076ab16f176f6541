// Reading one of the program's own files back whole within its size: what is read, and what is
// missing or can't be used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/AtomicFile.h"

namespace {

using platform::ReadSmallFile;
using platform::SmallFileRead;

class SmallFileTest : public ::testing::Test {
protected:
    SmallFileTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("lirnato-small-file-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
    }
    ~SmallFileTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path Write(const char* name, const std::string& bytes) const {
        const std::filesystem::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(SmallFileTest, ReadsAWholeFileWithinItsLimitAndTellsTheOthersApart) {
    const std::string big(20000, 'x');
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::size_t limit;
        SmallFileRead expected;
        std::string text;
    };
    const Case cases[] = {
        {"a file", Write("a", "11A=ALFA\n"), 100, SmallFileRead::kRead, "11A=ALFA\n"},
        {"empty", Write("empty", ""), 100, SmallFileRead::kRead, ""},
        {"exactly the limit, over several reads", Write("big", big), big.size(),
         SmallFileRead::kRead, big},
        {"one byte over", Write("over", big), big.size() - 1, SmallFileRead::kUnreadable, ""},
        {"no file", folder_ / "none", 100, SmallFileRead::kMissing, ""},
        {"no path", {}, 100, SmallFileRead::kMissing, ""},
        {"a folder", folder_, 100, SmallFileRead::kUnreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "held before";
        EXPECT_EQ(ReadSmallFile(c.path, c.limit, text), c.expected);
        if (c.expected == SmallFileRead::kRead) {
            EXPECT_EQ(text, c.text);
        }
    }
}

}  // namespace
