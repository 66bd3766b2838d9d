// Shared pieces of the world-file tests: a fixture that starts every test
// from the start-up state inside a fresh temporary folder (the loaders open
// their files relative to the working folder, as in a map folder), and a
// little-endian byte builder for hand-made files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/temp_dir.h"
#include "world/binary_io.h"
#include "world/block_file.h"
#include "world/building_file.h"
#include "world/building_prep.h"
#include "world/city_file.h"
#include "world/mesh_tables.h"
#include "world/world_archive.h"
#include "world_fixture.h"

// Bytes of a file, appended field by field.
struct Bytes
{
    std::string data;

    Bytes& Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back((char)(((uint32_t)v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& Short(int16_t v)
    {
        data.push_back((char)((uint16_t)v & 0xFF));
        data.push_back((char)((uint16_t)v >> 8));
        return *this;
    }
    Bytes& Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return Int((int32_t)w);
    }
    // A name block of `size` bytes: the text, then zeros.
    Bytes& Name(const std::string& text, size_t size)
    {
        std::string block(size, '\0');
        std::memcpy(block.data(), text.data(), std::min(text.size(), size));
        data += block;
        return *this;
    }
    Bytes& Raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }
    Bytes& Repeat(int32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            Int(value);
        return *this;
    }
    size_t size() const { return data.size(); }
};

inline int32_t IntAt(const std::string& bytes, size_t offset)
{
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= (uint32_t)(uint8_t)bytes[offset + i] << (8 * i);
    return (int32_t)w;
}

inline void SetIntAt(std::string* bytes, size_t offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[offset + i] = (char)(((uint32_t)v >> (8 * i)) & 0xFF);
}

inline void SetName(char* block, size_t size, const char* text)
{
    std::memset(block, 0, size);
    std::strncpy(block, text, size - 1);
}

// The bytes that a layout writes: write(stream) runs over a memory writer.
template <typename Write>
std::string WrittenBytes(Write write)
{
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    write(&s);
    std::string bytes = buffer.data ? std::string((const char*)buffer.data, (size_t)buffer.size) : std::string();
    FreeByteBuffer(&buffer);
    return bytes;
}

class WorldFilesTest : public WorldTest {
protected:
    TempDir dir;
    std::string previousFolder;

    void SetUp() override
    {
        WorldTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        previousFolder = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(previousFolder.c_str()), 0);
        ResetWorldFiles();
        WorldTest::TearDown();
    }

    // Writes bytes to a file of the temporary (working) folder.
    std::string Write(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }
    std::string Read(const std::string& name) { return ReadWholeFile(dir.file(name)); }
};
