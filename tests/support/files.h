#pragma once

#include <string>
#include <vector>

// A fresh folder under the system's temp folder, removed with everything in it
// when the object goes.
class TempDir
{
public:
    TempDir(); // aborts the test program if no folder can be made
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of `name` inside the folder; nothing is created.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes `text` as the file `name` inside the folder; its path, empty if it cannot be written.
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The whole file; empty if it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
// False if the file cannot be written.
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
