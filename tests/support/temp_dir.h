#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh directory under the system's temp folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes `bytes` to a file under the directory and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;
    static std::string read(const std::filesystem::path& file);

private:
    std::filesystem::path path_;
};
