/*
 * Creates a uniquely named directory and deletes it with its contents at destruction. Files are
 * written and read in binary mode, so line ends reach the tests unchanged.
 */
#include "temp_dir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto name = "expt-test-" + std::to_string(rd()) + "-" + std::to_string(counter++);
        auto candidate = std::filesystem::temp_directory_path() / name;
        // False means the name is already taken, so another one is tried; other errors throw.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not make a temp directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Entries of a directory without write permission cannot be deleted, so the owner's rights
    // come back first. Errors go to ec because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view bytes) const {
    auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string TempDir::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
