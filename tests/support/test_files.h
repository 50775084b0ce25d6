// The files a test makes and reads back: a folder of its own, removed at the end, the sorted
// names in a folder, and the bytes of a file.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <random>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vornel::testing {

// The bytes of the file at `path`; "" when it cannot be read.
inline std::string readBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Writes `bytes` as the whole file at `path`.
inline void writeBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

// The names in the folder `dir`, sorted.
inline std::vector<std::string> entriesOf(const std::string& dir)
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own for a test, open to every user so that a child without root's rights can
// reach it, removed with all it holds at the end (even what a test made unreadable).
class TempFolder {
public:
    TempFolder()
    {
#ifdef _WIN32
        // No mkdtemp: a random name, taken only when no folder stands there yet.
        std::random_device random;
        for (int tries = 0;; ++tries) {
            m_path = (std::filesystem::temp_directory_path() /
                      ("vornel-test-" + std::to_string(random())))
                         .string();
            if (std::filesystem::create_directory(m_path))
                break;
            if (tries == 100)
                throw std::runtime_error("no folder of its own for the test");
        }
#else
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/vornel-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        ::chmod(m_path.c_str(), 0755);
#endif
    }
    ~TempFolder()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(m_path, fs::perms::all, ec);
        for (auto& e : fs::recursive_directory_iterator(m_path, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder itself, or the name `name` inside it.
    std::string path(const std::string& name = "") const
    {
        return name.empty() ? m_path : m_path + "/" + name;
    }
    // Writes `bytes` as the file `name` in the folder.
    void write(const std::string& name, std::string_view bytes) const
    {
        writeBytes(path(name), bytes);
    }

private:
    std::string m_path;
};

} // namespace vornel::testing
