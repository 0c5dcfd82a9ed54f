#pragma once
// A temporary folder for one test (made with mkdtemp, removed with its
// content at the end), and small helpers to write and read its files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class scratch_folder {
public:
    scratch_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvk_files_XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (made)
            path_ = made;
    }
    ~scratch_folder()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes to the named file (folders are made as needed).
    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::path file(path(name));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void make_folder(const std::string& name) const { std::filesystem::create_directories(path(name)); }

    // The bytes of the named file ("" when missing).
    std::string read(const std::string& name) const { return read_path(path(name)); }
    static std::string read_path(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

private:
    std::string path_;
};
