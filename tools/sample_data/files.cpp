#include "sample_data.h"

#include "foundation/safe_file.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int MakeDirectories(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sample_data: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 0;
    }
    return 1;
}

static int MakeParent(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? 1 : MakeDirectories(parent.string());
}

// The PNG encoder's output, collected for one save.
static void AppendPngBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

int WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba)
{
    if (!MakeParent(path))
        return 0;
    std::string png;
    if (!stbi_write_png_to_func(AppendPngBytes, &png, width, height, 4, rgba, width * 4)) {
        std::fprintf(stderr, "make_sample_data: cannot encode %s\n", path.c_str());
        return 0;
    }
    // The same crash-safe save as the game's own files; it says why it failed.
    return ZDSaveFile(path.c_str(), png.data(), png.size(), SAVE_MODE_SHARED);
}

int WriteTextFile(const std::string& path, const std::string& text)
{
    if (!MakeParent(path))
        return 0;
    return ZDSaveFile(path.c_str(), text.data(), text.size(), SAVE_MODE_SHARED);
}

std::string ReadBinaryFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
