#pragma once

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dirPath; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes bytes to path()/name, returning the full path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string dirPath;
};

// Reads a whole file into a string; empty when it cannot be opened.
std::string ReadWholeFile(const std::string& path);

// The names in a folder, "." and ".." left out, sorted; empty when it
// cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);
