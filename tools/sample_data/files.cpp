#include "sample_data.h"

#include "foundation/hash_sort.h"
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

namespace {

void AppendBigEndian32(std::string* out, uint32_t v)
{
    const char bytes[4] = {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
    out->append(bytes, 4);
}

// One PNG chunk: length, type, data and the CRC-32 of type and data.
void AppendPngChunk(std::string* png, const char* type, const std::string& data)
{
    AppendBigEndian32(png, (uint32_t)data.size());
    const std::string typed = std::string(type, 4) + data;
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : typed)
        crc = crcTable[(crc ^ c) & 0xFFu] ^ (crc >> 8);
    png->append(typed);
    AppendBigEndian32(png, ~crc);
}

}  // namespace

int WritePngWhiteAlpha(const std::string& path, int width, int height, const uint8_t* alpha)
{
    if (!MakeParent(path))
        return 0;
    // Palette entry i is white with alpha i, so each pixel is its alpha byte.
    // Every row is stored unfiltered ("none"), which a reader turns into a
    // plain copy; the deflate stream still packs the empty cells into runs.
    std::string rows;
    rows.reserve((size_t)(width + 1) * height);
    for (int y = 0; y < height; y++) {
        rows.push_back('\0');
        rows.append((const char*)alpha + (size_t)y * width, (size_t)width);
    }
    int zlibLength = 0;
    unsigned char* zlib = stbi_zlib_compress((unsigned char*)rows.data(), (int)rows.size(), &zlibLength, 8);
    if (!zlib) {
        std::fprintf(stderr, "make_sample_data: cannot encode %s\n", path.c_str());
        return 0;
    }
    std::string header;
    AppendBigEndian32(&header, (uint32_t)width);
    AppendBigEndian32(&header, (uint32_t)height);
    header += std::string{(char)8, (char)3, (char)0, (char)0, (char)0};   // 8-bit palette indices
    std::string palette, transparency;
    for (int i = 0; i < 256; i++) {
        palette += std::string(3, (char)255);
        transparency.push_back((char)i);
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendPngChunk(&png, "IHDR", header);
    AppendPngChunk(&png, "PLTE", palette);
    AppendPngChunk(&png, "tRNS", transparency);
    AppendPngChunk(&png, "IDAT", std::string((const char*)zlib, (size_t)zlibLength));
    AppendPngChunk(&png, "IEND", "");
    STBIW_FREE(zlib);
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
