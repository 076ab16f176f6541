// KeyedList: order, case-insensitive lookups (the index of a long list finds what a scan finds),
// growth and release of storage, ownership of keys and objects, name=value splitting and line
// loading.
#include "core/KeyedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

int ByKeyNoCaseForIndex(const KeyedListEntry& a, const KeyedListEntry& b) {
    return CompareTextNoCase(a.key, b.key);
}

// Copies the keys in index order, so a test can check the content and order of a list in one
// comparison. Stopping at Count() matters: KeyAt gives null past the end, and a std::string must
// not be built from null.
std::vector<std::string> Keys(const KeyedList& list) {
    std::vector<std::string> keys;
    for (int i = 0; i < list.Count(); ++i) {
        keys.emplace_back(list.KeyAt(i));
    }
    return keys;
}

TEST(KeyedListTest, EmptyListFindsNothingAndHasNoStorage) {
    KeyedList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Find("a"), -1);
    // Starts at a value no lookup here would give, so the check below proves that a failed TryFind
    // writes -1 instead of leaving the variable alone.
    int index = 7;
    EXPECT_FALSE(list.TryFind("a", index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list.KeyAt(0), nullptr);
    EXPECT_EQ(list.ObjectAt(0), nullptr);
    EXPECT_EQ(list.FindObject(nullptr), -1);
}

TEST(KeyedListTest, IndexesOutOfRangeGiveNone) {
    KeyedList list;
    int object = 0;
    list.Append("a", &object);
    // With one entry stored, 1 is the first index past the end, the likeliest place for an
    // off-by-one mistake.
    for (const int index : {-1, 1, 1000}) {
        EXPECT_EQ(list.KeyAt(index), nullptr) << index;
        EXPECT_EQ(list.ObjectAt(index), nullptr) << index;
    }
    EXPECT_STREQ(list.KeyAt(0), "a");
    EXPECT_EQ(list.ObjectAt(0), &object);
}

TEST(KeyedListTest, InsertPlacesEntriesAndReturnsThePositionUsed) {
    KeyedList list;
    EXPECT_EQ(list.Append("b"), 0);
    EXPECT_EQ(list.Insert(0, "a"), 0);
    // The list holds "a" and "b" here, so 99 is cut to 2 and the result tells the caller where the
    // entry really went.
    EXPECT_EQ(list.Insert(99, "d"), 2);  // past the end appends
    EXPECT_EQ(list.Insert(2, "c"), 2);
    // A negative position counts as 0: the new entry goes in front and the four others move up by
    // one.
    EXPECT_EQ(list.Insert(-5, "first"), 0);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"first", "a", "b", "c", "d"}));
}

TEST(KeyedListTest, KeysAreOwnedCopiesCutAtNul) {
    KeyedList list;
    char source[] = "code";
    list.Append(source);
    // Overwrites the caller's buffer after Append. A list that kept the pointer would now show
    // "gone". The new text has the same length, so it fits the array.
    std::strcpy(source, "gone");
    // The explicit length 5 carries the NUL and "cd" into the call; a plain literal would already
    // end at "ab" and prove nothing.
    list.Append(std::string_view("ab\0cd", 5));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"code", "ab"}));
}

TEST(KeyedListTest, FindIgnoresCaseOfAsciiLettersOnlyAndTakesTheFirst) {
    KeyedList list;
    list.Append("abc");
    list.Append("ABC");
    list.Append("citt\xC0");  // accented capital in the program's code page
    list.Append("");
    EXPECT_EQ(list.Count(), 4);  // duplicates are not rejected
    EXPECT_EQ(list.Find("Abc"), 0);
    EXPECT_EQ(list.Find("ab"), -1);
    EXPECT_EQ(list.Find("abcd"), -1);
    EXPECT_EQ(list.Find("CITT\xC0"), 2);
    EXPECT_EQ(list.Find("citt\xE0"), -1);  // other letters compare by their code
    EXPECT_EQ(list.Find(""), 3);
    int index = -1;
    EXPECT_TRUE(list.TryFind("aBc", index));
    EXPECT_EQ(index, 0);
}

TEST(KeyedListTest, CompareTextNoCaseOrdersAsFindCompares) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The pairs fix the details of the order. Letters compare in lower case, so "[" (0x5B) sorts
    // below "A", which counts as 0x61. Bytes compare unsigned, so 0xE0 sorts above "Z"; as signed
    // chars it would be negative and come first. Null equals the empty text.
    const Case cases[] = {
        {"abc", "ABC", 0}, {"a", "b", -1},    {"B", "a", 1},  {"ab", "abc", -1}, {"", "", 0},
        {nullptr, "", 0},  {"Z", "\xE0", -1}, {"[", "a", -1},  // "[" is 0x5B: below "a", above "Z"
        {"[", "A", -1},
    };
    for (const Case& c : cases) {
        const int result = CompareTextNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign matters to callers and any
        // magnitude must pass.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << (c.a ? c.a : "null") << " vs " << c.b;
    }
}

TEST(KeyedListTest, GrowsByHalfOfItsRoomKeepingOrder) {
    KeyedList list;
    list.Append("0");
    EXPECT_EQ(list.Capacity(), kFirstCapacity);
    int growths = 0;
    int capacity = list.Capacity();
    for (int i = 1; i < 100'000; ++i) {
        list.Append(std::to_string(i));
        if (list.Capacity() != capacity) {
            // Half as much again: room in proportion to what is kept, few copies of the entries.
            EXPECT_EQ(list.Capacity(), capacity + std::max(kFirstCapacity, capacity / 2)) << i;
            capacity = list.Capacity();
            ++growths;
        }
    }
    EXPECT_LE(growths, 30);
    EXPECT_GE(list.Capacity(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list.KeyAt(i), std::to_string(i));
    }
    list.RemoveAt(1024);
    EXPECT_EQ(list.Capacity(), capacity);  // never shrinks while entries remain
}

TEST(KeyedListTest, RemovingTheLastEntryReleasesStorage) {
    KeyedList list;
    list.Append("only");
    list.RemoveAt(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Append("again"), 0);
    EXPECT_EQ(list.Capacity(), kFirstCapacity);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.KeyAt(0), nullptr);
}

// Find as a scan from the first entry, the way it is defined.
int ScanFind(const KeyedList& list, std::string_view text) {
    for (int i = 0; i < list.Count(); ++i) {
        if (text.find('\0') == std::string_view::npos &&
            CompareTextNoCase(list.KeyAt(i), std::string(text).c_str()) == 0) {
            return i;
        }
    }
    return -1;
}

TEST(KeyedListTest, TheIndexFindsWhatAScanFindsThroughEveryChange) {
    // Keys with duplicates in other letter cases, so that "the first equal key" is put to the
    // test as entries come, move and go.
    std::mt19937 random(20);
    auto key = [&random] {
        std::string text = "K" + std::to_string(random() % 400);
        for (char& c : text) {
            if (random() % 2 == 0) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return text;
    };
    KeyedList list;
    bool wasIndexed = false;
    for (int step = 0; step < 2500; ++step) {
        const auto what = random() % 100;
        if (what < 55) {
            list.Append(key());
        } else if (what < 65) {
            list.Insert(static_cast<int>(random() % (list.Count() + 1)), key());
        } else if (what < 95) {
            list.RemoveAt(static_cast<int>(random() % (list.Count() + 1)));
        } else if (what < 99) {
            list.Sort(ByKeyNoCaseForIndex);
        } else {
            KeyedList moved(std::move(list));
            list = std::move(moved);
        }
        wasIndexed = wasIndexed || list.Indexed();
        EXPECT_EQ(list.Indexed(), list.Count() >= kIndexFrom) << step;
        for (int probe = 0; probe < 5; ++probe) {
            const std::string text = key();
            ASSERT_EQ(list.Find(text), ScanFind(list, text)) << "step " << step << " " << text;
        }
        if (list.Count() > 0) {
            const int any = static_cast<int>(random() % list.Count());
            ASSERT_EQ(list.Find(list.KeyAt(any)), ScanFind(list, list.KeyAt(any))) << step;
        }
    }
    EXPECT_TRUE(wasIndexed);
    EXPECT_EQ(list.Find(std::string_view("K1\0", 3)), -1);
    list.Clear();
    EXPECT_FALSE(list.Indexed());
    EXPECT_EQ(list.Find("K1"), -1);
}

TEST(KeyedListTest, ALongListIsFoundByEveryKey) {
    KeyedList list;
    for (int i = 0; i < 200'000; ++i) {
        list.Append("11X" + std::to_string(i));
    }
    ASSERT_TRUE(list.Indexed());
    for (int i = 0; i < 200'000; i += 997) {
        ASSERT_EQ(list.Find("11x" + std::to_string(i)), i);
    }
    EXPECT_EQ(list.Find("11X200000"), -1);
}

TEST(KeyedListTest, RemoveAtKeepsOrderAndIgnoresBadIndexes) {
    KeyedList list;
    for (const char* key : {"a", "b", "c", "d"}) {
        list.Append(key);
    }
    list.RemoveAt(-1);
    // 4 equals Count(), the first invalid index; a check written with "greater than" would let it
    // through.
    list.RemoveAt(4);
    EXPECT_EQ(list.Count(), 4);
    list.RemoveAt(1);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"a", "c", "d"}));
    // Indexes refer to the list as it is now: after "b" has gone, 2 is "d", the last entry, and
    // then 0 is "a". This covers removal from the middle, the end and the front.
    list.RemoveAt(2);
    list.RemoveAt(0);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"c"}));
}

// An object that notices being destroyed: the list must never do it.
struct Watched {
    // The counter belongs to the caller and must outlive the object, as the destructor writes
    // through the pointer.
    explicit Watched(int* destroyed) : destroyed_(destroyed) {}
    ~Watched() { ++*destroyed_; }
    int* destroyed_;
};

TEST(KeyedListTest, AttachedObjectsAreNeverDestroyedOrCopied) {
    // Declared before the two objects, so it is destroyed after them and their destructors still
    // have a counter to write to. The final check runs while both are alive, so any count above 0
    // comes from the list.
    int destroyed = 0;
    Watched first(&destroyed);
    Watched second(&destroyed);
    {
        // The inner scope makes the list's destructor run before the check. The objects thus go
        // through all three ways of letting go: RemoveAt, Clear and destruction.
        KeyedList list;
        list.Append("x", &first);
        list.Append("y", &second);
        list.Append("z");
        EXPECT_EQ(list.FindObject(&second), 1);
        // "z" was appended without an object, so searching for null finds the first entry that has
        // none; it gives -1 only if there is no such entry.
        EXPECT_EQ(list.FindObject(nullptr), 2);
        list.RemoveAt(0);
        EXPECT_EQ(list.FindObject(&first), -1);
        list.Append("w", &first);
        list.Clear();
        list.Append("v", &second);
    }  // destroyed with an object still attached
    EXPECT_EQ(destroyed, 0);
}

TEST(KeyedListTest, MovedListTakesTheEntries) {
    KeyedList source;
    source.Append("a");
    KeyedList target(std::move(source));
    KeyedList other;
    other.Append("b");
    // The target of the assignment already holds "b", which shows that its old entries are
    // replaced and not merged with the new ones.
    other = std::move(target);
    EXPECT_EQ(Keys(other), (std::vector<std::string>{"a"}));
    EXPECT_EQ(source.Count(), 0);  // NOLINT(bugprone-use-after-move): moved-from is empty
    // Count alone would not show that the storage went along with the entries; a capacity of 0
    // does.
    EXPECT_EQ(target.Capacity(), 0);
}

int ByKeyNoCase(const KeyedListEntry& a, const KeyedListEntry& b) {
    return CompareTextNoCase(a.key, b.key);
}

// Expects every entry to carry an int, as the pointers are followed without a null check. The
// values sorted here are 1 to 5, so the difference cannot overflow.
int ByObjectValue(const KeyedListEntry& a, const KeyedListEntry& b) {
    return *static_cast<int*>(a.object) - *static_cast<int*>(b.object);
}

TEST(KeyedListTest, SortOrdersByTheComparatorAndKeepsObjectsWithTheirKeys) {
    KeyedList list;
    int values[] = {3, 1, 2, 5, 4};
    const char* keys[] = {"three", "one", "two", "five", "four"};
    for (int i = 0; i < 5; ++i) {
        list.Append(keys[i], &values[i]);
    }
    list.Sort(ByObjectValue);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    list.Sort(ByKeyNoCase);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"five", "four", "one", "three", "two"}));
    // "five" was appended fourth and is now first by name; finding 5 there shows that the object
    // moved with its key.
    EXPECT_EQ(*static_cast<int*>(list.ObjectAt(0)), 5);

    KeyedList mixed;
    for (const char* key : {"beta", "ALFA", "Gamma", "alfa"}) {
        mixed.Append(key);
    }
    mixed.Sort(ByKeyNoCase);
    // "ALFA" and "alfa" compare equal, so which of them comes first is left open: both places are
    // checked without regard to case, the others exactly.
    EXPECT_EQ(CompareTextNoCase(mixed.KeyAt(0), "alfa"), 0);
    EXPECT_EQ(CompareTextNoCase(mixed.KeyAt(1), "alfa"), 0);
    EXPECT_STREQ(mixed.KeyAt(2), "beta");
    EXPECT_STREQ(mixed.KeyAt(3), "Gamma");
}

TEST(KeyedListTest, ValueOfTakesTheFirstItemBeginningWithNameAndEquals) {
    KeyedList profile;
    for (const char* key :
         {"_Bo", "_book", "_book=1", "_BOOK=2", "_Url=http://x/?a=b", "_Empty=", "a=b=c"}) {
        profile.Append(key);
    }
    struct Case {
        const char* name;
        const char* value;
    };
    // A name matches when a key begins with it and "=" follows at once. So "_Boo" finds nothing
    // although "_book=1" begins with it, while "a=b" matches "a=b=c" and gives "c". "_Empty" and
    // "_Missing" give the same empty text: the result does not tell an empty value from an absent
    // name.
    const Case cases[] = {
        {"_Book", "1"},  // any case; a key without "=" does not match
        {"_Url", "http://x/?a=b"},
        {"_Empty", ""},
        {"a", "b=c"},
        {"a=b", "c"},
        {"_Missing", ""},
        {"_Boo", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const char* value = profile.ValueOf(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_STREQ(value, c.value) << c.name;
    }
    EXPECT_STREQ(KeyedList().ValueOf("_Book"), "");
}

TEST(KeyedListTest, ValueOfLooksUpNamesOfAnyLength) {
    // 300 characters is more than the 255 that NamePartAt can return, so a lookup going through
    // that cut name would fail here. The entry with "x" comes first to show that the character
    // after the name is checked too.
    const std::string name(300, 'n');
    KeyedList profile;
    profile.Append(name + "x=wrong");
    profile.Append(name + "=right");
    EXPECT_STREQ(profile.ValueOf(name), "right");
    EXPECT_STREQ(profile.ValueOf(name + name), "");
}

TEST(KeyedListTest, NameAndValuePartsSplitAtTheFirstEquals) {
    KeyedList list;
    list.Append("$FFFFFFFFFFFFFFFF=--- Qualsiasi Mercato");
    list.Append("no equals here");
    list.Append("=value");
    list.Append("name=");
    list.Append("a=b=c");
    struct Case {
        int index;
        const char* name;
        const char* value;
    };
    // A key without "=" is returned whole as both name and value, unlike in ValueOf, where it
    // never matches. Indexes out of range, 5 being Count(), give empty texts and not null, so
    // callers can use the result directly.
    const Case cases[] = {
        {0, "$FFFFFFFFFFFFFFFF", "--- Qualsiasi Mercato"},
        {1, "no equals here", "no equals here"},
        {2, "", "value"},
        {3, "name", ""},
        {4, "a", "b=c"},
        {5, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(list.NamePartAt(c.index), c.name) << c.index;
        EXPECT_STREQ(list.ValuePartAt(c.index), c.value) << c.index;
    }
}

TEST(KeyedListTest, NamePartAtCutsLongNamesToItsArea) {
    KeyedList list;
    const std::string longName(400, 'x');
    list.Append(longName + "=v");
    EXPECT_EQ(std::string(list.NamePartAt(0)), longName.substr(0, 255));
    // The cut applies only to the returned name: the "=" at position 400, far beyond it, is still
    // found.
    EXPECT_STREQ(list.ValuePartAt(0), "v");
}

class LoadLinesTest : public ::testing::Test {
protected:
    // The file is named after the running test, so tests do not share one. A second call in the
    // same test overwrites the first file, which must therefore be loaded before. Binary mode
    // keeps CR, LF and NUL exactly as given.
    std::string WriteFile(const std::string& content) {
        const std::string path = ::testing::TempDir() + "keyedlist_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".txt";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, hence the check followed by an if.
        EXPECT_NE(file, nullptr);
        if (file != nullptr) {
            std::fwrite(content.data(), 1, content.size(), file);
            std::fclose(file);
        }
        paths_.push_back(path);
        return path;
    }
    // A path is listed once per write and may repeat; removing it again merely fails, and the
    // result is ignored.
    void TearDown() override {
        for (const std::string& path : paths_) {
            std::remove(path.c_str());
        }
    }
    std::vector<std::string> paths_;
};

TEST_F(LoadLinesTest, LinesBecomeEntriesWithoutTheirLineEnds) {
    struct Case {
        const char* label;
        std::string content;
        std::vector<std::string> keys;
    };
    // A final line end adds no empty entry, but a line holding nothing else does: "x\n\ny\n" gives
    // three entries and "\n" gives one. All CRs before the LF go, while one inside the line stays.
    // After a NUL the rest of that line is dropped, and the next line still loads.
    const Case cases[] = {
        {"LF", "x\n\ny\n", {"x", "", "y"}},
        {"CR LF", "host:9901\r\n\r\nother\r\n", {"host:9901", "", "other"}},
        {"no final line end", "a\nb", {"a", "b"}},
        {"several CRs", "a\r\r\nb", {"a", "b"}},
        {"inner CR and spaces kept", " a\rb \n", {" a\rb "}},
        {"empty file", "", {}},
        {"one empty line", "\n", {""}},
        {"NUL cuts the key", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
    };
    for (const Case& c : cases) {
        KeyedList list;
        list.LoadLines(WriteFile(c.content));
        EXPECT_EQ(Keys(list), c.keys) << c.label;
        EXPECT_EQ(list.ObjectAt(0), nullptr) << c.label;
    }
}

TEST_F(LoadLinesTest, LongLinesArriveIn511CharacterPieces) {
    // A line of exactly 511 characters must give one piece, with no empty one for its line end.
    // The longer line has 1024 characters and gives 511, 511 and 2.
    const std::string exact(511, 'a');
    const std::string longer = std::string(511, 'b') + std::string(511, 'c') + "dd";
    KeyedList list;
    list.LoadLines(WriteFile(exact + "\r\n" + longer + "\nend"));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{exact, std::string(511, 'b'),
                                                    std::string(511, 'c'), "dd", "end"}));
}

TEST_F(LoadLinesTest, BoundsOnEntriesAndBytesLeaveTheRestOutAndSaySo) {
    struct Case {
        const char* label;
        int limit;
        std::size_t maxBytes;
        std::vector<std::string> keys;
        bool whole;
    };
    // "a\nbb\n" + 600 c + "\nd": the long line gives two pieces.
    const std::string content = "a\nbb\n" + std::string(600, 'c') + "\nd";
    // The two short lines take 2 + 3 = 5 bytes. A bound of 10 therefore ends after five of the
    // c's, and that unfinished line is not loaded. A bound of 5 loads both lines whole but still
    // gives false, because the file goes on. A limit of 5 equals the number of entries, so nothing
    // is left out and the result is true.
    const Case cases[] = {
        {"no bound reached",
         10,
         1000,
         {"a", "bb", std::string(511, 'c'), std::string(89, 'c'), "d"},
         true},
        {"exactly the limit",
         5,
         1000,
         {"a", "bb", std::string(511, 'c'), std::string(89, 'c'), "d"},
         true},
        {"within a long line's pieces", 3, 1000, {"a", "bb", std::string(511, 'c')}, false},
        {"no entry at all", 0, 1000, {}, false},
        {"a line cut by the bytes is left out", 10, 10, {"a", "bb"}, false},
        {"the bytes end with a line", 10, 5, {"a", "bb"}, false},
    };
    const std::string path = WriteFile(content);
    for (const Case& c : cases) {
        KeyedList list;
        EXPECT_EQ(list.LoadLines(path, c.limit, c.maxBytes), c.whole) << c.label;
        EXPECT_EQ(Keys(list), c.keys) << c.label;
    }
}

TEST_F(LoadLinesTest, AppendsToTheListAndIgnoresMissingFiles) {
    KeyedList list;
    list.Append("kept");
    // Neither failed load may disturb what the list already holds.
    list.LoadLines(::testing::TempDir() + "no_such_dir/no_such_file.txt");
    list.LoadLines(::testing::TempDir());  // a folder cannot be read as lines
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"kept"}));
    list.LoadLines(WriteFile("new\n"));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"kept", "new"}));
}

}  // namespace
