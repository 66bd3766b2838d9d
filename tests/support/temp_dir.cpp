/*
 * Gives a test a scratch folder that lasts as long as its object, and reads files and folder
 * listings back for checking.
 */
#include "support/temp_dir.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the template
    // has to be a writable string.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/velmora-test-XXXXXX";
    char* made = mkdtemp(templ.data());
    dirPath = made ? made : "";
}

TempDir::~TempDir()
{
    if (!dirPath.empty()) {
        // With an error_code, a failed removal is ignored instead of throwing out of the
        // destructor, which would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(dirPath, ec);
    }
}

std::string TempDir::file(const std::string& name) const { return dirPath + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = file(name);
    // An ofstream does not make missing folders: for "a/b.txt" the folder a has to exist first.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return full;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting keeps comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}
