// Tape files under the names users give them, on every system the program runs on: names and
// folders in other scripts (the core takes paths as UTF-8), both "/" and "\" between folders
// on Windows, and a save over an existing file that replaces it whole and leaves nothing beside.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/tape.h"
#include "core/tapefile.h"
#include "tape_lines.h"

using namespace vornel;
using vornel::testing::linesOf;
using vornel::testing::readLines;
using vornel::testing::tapeOf;
namespace fs = std::filesystem;

namespace {

// The test's own folder, named in three scripts, so that the folder part of every path is not
// ASCII either.
class NamesDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("vornel-имена-名前-") + info->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        m_dir = fs::temp_directory_path() / fs::path(utf8(name));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    static std::u8string utf8(const std::string& s) { return std::u8string(s.begin(), s.end()); }
    static std::string bytes(const std::u8string& s) { return std::string(s.begin(), s.end()); }

    // The folder as the core is given it: UTF-8, with "/" after it.
    std::string dir() const { return bytes(m_dir.u8string()) + "/"; }
    // Every file below the folder, as UTF-8 paths relative to it with "/" between folders.
    std::set<std::string> files() const
    {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(m_dir))
            if (e.is_regular_file())
                out.insert(bytes(e.path().lexically_relative(m_dir).generic_u8string()));
        return out;
    }
    void makeFolder(const std::string& name) const
    {
        fs::create_directories(m_dir / fs::path(utf8(name)));
    }

    fs::path m_dir;
};

const std::vector<std::string> kTape = {"                 12.00 +", "                  5.00 +",
                                        std::string(24, '-'), "                 17.00 ="};

struct NameCase {
    const char* label;
    std::string folder; // made before the save, "" for none
    std::string given;  // the name the core is given, below the test's folder
    std::string stored; // the file that must then exist, with "/" between folders
};

std::vector<NameCase> nameCases()
{
    std::vector<NameCase> cases = {
        {"ascii", "", "plain.tap", "plain.tap"},
        {"latin_accents", "", "Käse-Çà.tap", "Käse-Çà.tap"},
        {"cyrillic", "", "Лента итогов.tap", "Лента итогов.tap"},
        {"cjk", "", "計算テープ.tap", "計算テープ.tap"},
        {"outside_the_basic_plane", "", "ленты-😀.tap", "ленты-😀.tap"},
        {"in_a_cyrillic_folder", "папка", "папка/итог.tap", "папка/итог.tap"},
        {"two_folders_deep", "один/два", "один/два/три.tap", "один/два/три.tap"},
    };
#ifdef _WIN32
    cases.push_back({"backslash_between_folders", "папка", "папка\\итог.tap", "папка/итог.tap"});
    cases.push_back({"both_separators", "один/два", "один\\два/три.tap", "один/два/три.tap"});
#endif
    return cases;
}

class TapeFileNames : public NamesDir, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TapeFileNames, a_tape_saved_under_the_name_is_that_file_and_loads_back)
{
    const NameCase& c = GetParam();
    if (!c.folder.empty())
        makeFolder(c.folder);
    writeTapeFile(dir() + c.given, tapeOf(kTape));
    EXPECT_EQ(files(), std::set<std::string>{c.stored});
    EXPECT_EQ(readLines(dir() + c.given), kTape);
    EXPECT_EQ(readLines(dir() + c.stored), kTape);
}

INSTANTIATE_TEST_SUITE_P(Names, TapeFileNames, ::testing::ValuesIn(nameCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(NamesDir, a_save_over_a_file_replaces_it_whole_and_leaves_no_other_file)
{
    const std::string path = dir() + "Лента.tap";
    writeTapeFile(path, tapeOf(kTape));
    writeTapeFile(path, tapeOf({"                  1.00 +"}));
    EXPECT_EQ(readLines(path), std::vector<std::string>{"                  1.00 +"});
    EXPECT_EQ(files(), std::set<std::string>{"Лента.tap"});
    writeTapeFile(path, tapeOf({}));
    EXPECT_EQ(readLines(path), std::vector<std::string>{});
    EXPECT_EQ(files(), std::set<std::string>{"Лента.tap"});
}

std::string errorOf(void (*action)(const std::string&), const std::string& path)
{
    try {
        action(path);
    } catch (const FileError& e) {
        return e.what();
    }
    return "";
}

void load(const std::string& path)
{
    readLines(path);
}
void save(const std::string& path)
{
    writeTapeFile(path, tapeOf(kTape));
}

TEST_F(NamesDir, a_missing_file_and_a_missing_folder_in_other_scripts)
{
    EXPECT_EQ(errorOf(load, dir() + "нет.tap"), "File not found");
    EXPECT_EQ(errorOf(load, dir() + "нет-папки/нет.tap"), "Invalid filename");
    EXPECT_EQ(errorOf(save, dir() + "нет-папки/нет.tap"), "Invalid filename");
    EXPECT_EQ(files(), std::set<std::string>{});
}

#ifdef _WIN32
// Windows names are UTF-16: bytes that are not UTF-8 name no file there.
TEST_F(NamesDir, bytes_that_are_not_utf8_name_no_file_on_windows)
{
    EXPECT_EQ(errorOf(load, dir() + "bad\xff\xfe.tap"), "File not found");
    EXPECT_EQ(errorOf(save, dir() + "bad\xff\xfe.tap"), "File not found");
    EXPECT_EQ(files(), std::set<std::string>{});
}
#endif

} // namespace
