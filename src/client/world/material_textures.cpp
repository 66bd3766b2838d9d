// Colour and material maps of the level's city textures.
#include "world/material_textures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "draw/texture.h"
#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "gpu/texture_loading.h"
#include "gpu/texture_table.h"
#include "world/generate_world.h"
#include "world/map_folder.h"
#include "world/mesh_tables.h"
#include "world/world_archive.h"
#include "world/world_memory.h"

namespace {

constexpr float MAX_ANISOTROPY_WANTED = 8.0f;
constexpr int TEXTURE_SCAN_LIST = 1;  // scratch directory list of the scan

// A texture name becomes part of a path: only a bare file name within its
// block is accepted, so a name from a map can't reach outside its folders.
bool BareName(const char* name)
{
    const void* end = std::memchr(name, 0, CITY_TEXTURE_NAME_SIZE);
    if (!end || name[0] == '\0' || std::strstr(name, ".."))
        return false;
    for (const char* c = name; *c; c++)
        if (*c == '/' || *c == '\\' || *c == ':')
            return false;
    return true;
}

// Reads the whole file into a fresh block; false (nothing allocated) for a
// missing, empty, unreadable or oversized file.
bool ReadWholeFile(const char* path, uint8_t** bytes, int32_t* size)
{
    FILE* f = ZDOpenRegularFile(path);
    if (!f)
        return false;
    bool ok = false;
    uint8_t* block = nullptr;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    if (length > 0 && length <= MAX_CITY_TEXTURE_FILE_BYTES && std::fseek(f, 0, SEEK_SET) == 0)
    {
        block = (uint8_t*)std::malloc((size_t)length);
        ok = block && std::fread(block, 1, (size_t)length, f) == (size_t)length;
    }
    std::fclose(f);
    if (length > MAX_CITY_TEXTURE_FILE_BYTES)
        vl_debug_log("city textures: %s is larger than %d bytes; left out", path, MAX_CITY_TEXTURE_FILE_BYTES);
    if (!ok)
    {
        std::free(block);
        return false;
    }
    *bytes = block;
    *size = (int32_t)length;
    return true;
}

// Replaces one map's bytes with the file's (the earlier block is freed);
// a file that can't be read leaves the map without bytes.
void ReadMap(const char* folder, const char* name, uint8_t** bytes, int32_t* size)
{
    std::free(*bytes);
    *bytes = nullptr;
    *size = 0;
    char relative[CITY_TEXTURE_NAME_SIZE + 32];
    char path[MAP_FOLDER_SIZE + CITY_TEXTURE_NAME_SIZE + 32];
    std::snprintf(relative, sizeof relative, "%s/%s.png", folder, name);
    if (!MapFilePath(path, (int)sizeof path, relative))
        return;
    ReadWholeFile(path, bytes, size);
}

// Anisotropy goes on the slot's own texture, also when its decode failed, and
// never on whatever texture happened to be bound.
void SetAnisotropy(int32_t slot)
{
    const uint32_t name = textureSlots[slot].glTexture;
    if (name == 0)
        return;
    const float limit = ZDTextureAnisotropy(MAX_ANISOTROPY_WANTED);
    if (limit <= 1.0f)
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, limit);
}

// The slot becomes one texel of the given colour, repeated, linear filters.
void SolidTexture(int32_t slot, const uint8_t colour[4])
{
    TextureSlot& t = textureSlots[slot];
    uint32_t* texel = (uint32_t*)std::malloc(sizeof(uint32_t));
    if (!texel)
        return;
    std::memcpy(texel, colour, 4);
    for (uint32_t*& level : t.levels)
    {
        std::free(level);
        level = nullptr;
    }
    t.width = 1;
    t.height = 1;
    t.levelCount = 1;
    t.format = GL_RGBA;
    t.internalFormat = GL_RGBA;
    t.wrapS = GL_REPEAT;
    t.wrapT = GL_REPEAT;
    t.magFilter = GL_LINEAR;
    t.minFilter = GL_LINEAR;
    t.levels[0] = texel;
    UploadTexture(slot, 0);
}

void DecodeMap(int32_t slot, int32_t size, const uint8_t* png, const uint8_t fallback[4])
{
    if (slot < 0 || slot >= MAX_TEXTURE_SLOTS)
        return;
    if (size > 0 && png)
        LoadTextureFromMemory(slot, size, png, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    else
        SolidTexture(slot, fallback);
    SetAnisotropy(slot);
}

} // namespace

void DecodeCityTexture(int32_t index)
{
    if (index < 0 || index >= MAX_CITY_TEXTURES)
        return;
    const CityTexturePng& png = cityTexturePngs[index];
    DecodeMap(cityTextureSlots[index][CITY_TEXTURE_COLOUR], png.colourPngSize, png.colourPng, CITY_COLOUR_FALLBACK);
    DecodeMap(cityTextureSlots[index][CITY_TEXTURE_MATERIAL], png.materialPngSize, png.materialPng,
              CITY_MATERIAL_FALLBACK);
}

void LoadMaterialTextures()
{
    const int32_t count = usedCityTextureCount < MAX_CITY_TEXTURES ? usedCityTextureCount : MAX_CITY_TEXTURES;
    for (int32_t i = 0; i < count; i++)
    {
        const int32_t n = usedCityTextures[i];
        if (n < 0 || n >= MAX_CITY_TEXTURES)
            continue;
        CityTexturePng& png = cityTexturePngs[n];
        const char* name = cityTextures[n].name;
        if (!BareName(name))
        {
            vl_debug_log("city textures: texture %d has no usable file name; its maps are plain", n);
            std::free(png.colourPng);
            std::free(png.materialPng);
            png = CityTexturePng{};
        }
        else
        {
            ReadMap("texture", name, &png.colourPng, &png.colourPngSize);
            ReadMap("texturematerial", name, &png.materialPng, &png.materialPngSize);
        }
        DecodeCityTexture(n);
    }
}

int ScanTextureFolder()
{
    char pattern[MAP_FOLDER_SIZE + 32];
    const int listed = MapFilePath(pattern, (int)sizeof pattern, "texture/*.png")
                           ? ListFiles(pattern, TEXTURE_SCAN_LIST, 0)
                           : 0;
    cityTextureCount = BUILTIN_CITY_TEXTURES;
    usedCityTextureCount = 0;
    const ShortDirectoryList& list = shortDirectoryLists[TEXTURE_SCAN_LIST];
    for (int i = 0; i < listed; i++)
    {
        if (cityTextureCount >= MAX_CITY_TEXTURES)
        {
            vl_debug_log("city textures: more than %d in the texture folder; the rest are left out", MAX_CITY_TEXTURES);
            break;
        }
        CityTexture& t = cityTextures[cityTextureCount];
        static_assert(SHORT_DIRECTORY_NAME_SIZE <= CITY_TEXTURE_NAME_SIZE, "a listed name fits a texture name");
        std::memset(t.name, 0, sizeof t.name);
        std::memcpy(t.name, list.names[i], SHORT_DIRECTORY_NAME_SIZE);
        t.name[CITY_TEXTURE_NAME_SIZE - 1] = '\0';
        if (char* dot = std::strchr(t.name, '.'))
            *dot = '\0';
        usedCityTextures[usedCityTextureCount++] = cityTextureCount++;
    }
    return usedCityTextureCount;
}
