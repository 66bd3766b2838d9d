// The screenshot file: the lower-left 512 x 512 pixels of the back buffer as
// an uncompressed 24-bit TGA. The writer is separate from the GL read-back.
// The file goes into the per-user folder beside the settings: the working
// directory is the game's data folder, which a player may not be able to
// write and which every copy of the program shares.

#include "foundation/platform.h"

#include "foundation/safe_file.h"

#include <SDL.h>
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t TGA_IMAGE_TRUE_COLOUR = 2;
constexpr uint8_t TGA_BITS_PER_PIXEL = 24;
constexpr uint8_t TGA_DESCRIPTOR_BOTTOM_UP = 0;
constexpr int TGA_MAX_SIDE = 0xFFFF;

// A bounded little-endian writer over one buffer; a write past the end sets
// the sticky error flag and writes nothing.
struct ByteWriter {
    uint8_t* data;
    size_t size;
    size_t position;
    int error;
};

void PutU8(ByteWriter* w, uint8_t value)
{
    if (w->error || w->position + 1 > w->size) {
        w->error = 1;
        return;
    }
    w->data[w->position++] = value;
}

void PutU16(ByteWriter* w, uint16_t value)
{
    PutU8(w, (uint8_t)(value & 0xFF));
    PutU8(w, (uint8_t)(value >> 8));
}

void PutTgaHeader(ByteWriter* w, int width, int height)
{
    PutU8(w, 0);                        // identification length
    PutU8(w, 0);                        // colour-map type
    PutU8(w, TGA_IMAGE_TRUE_COLOUR);    // image type
    PutU16(w, 0);                       // colour-map first index
    PutU16(w, 0);                       // colour-map length
    PutU8(w, 0);                        // colour-map entry size
    PutU16(w, 0);                       // x origin
    PutU16(w, 0);                       // y origin
    PutU16(w, (uint16_t)width);
    PutU16(w, (uint16_t)height);
    PutU8(w, TGA_BITS_PER_PIXEL);
    PutU8(w, TGA_DESCRIPTOR_BOTTOM_UP); // rows bottom to top
}

} // namespace

int WriteTgaImage(const char* path, const uint8_t* rgbaBottomUp, int width, int height)
{
    if (!path || !rgbaBottomUp || width <= 0 || height <= 0 || width > TGA_MAX_SIDE || height > TGA_MAX_SIDE)
        return 0;
    const size_t pixelCount = (size_t)width * (size_t)height;
    const size_t fileSize = TGA_HEADER_SIZE + pixelCount * 3;
    uint8_t* bytes = (uint8_t*)malloc(fileSize);
    if (!bytes)
        return 0;
    ByteWriter w = {bytes, fileSize, 0, 0};
    PutTgaHeader(&w, width, height);
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t* rgba = rgbaBottomUp + i * 4;
        PutU8(&w, rgba[2]);
        PutU8(&w, rgba[1]);
        PutU8(&w, rgba[0]);
    }
    int ok = !w.error && w.position == fileSize;
    if (ok)
        ok = ZDSaveFile(path, bytes, fileSize, SAVE_MODE_SHARED);
    free(bytes);
    return ok;
}

int ScreenshotPath(char* out, int size)
{
    const int n = profileDir[0] ? snprintf(out, (size_t)size, "%s/%s", profileDir, SCREENSHOT_FILE_NAME)
                                : snprintf(out, (size_t)size, "%s", SCREENSHOT_FILE_NAME);
    return n > 0 && n < size;
}

int SaveScreenshot()
{
    char path[PATH_TEXT_SIZE + sizeof SCREENSHOT_FILE_NAME + 1];
    if (!ScreenshotPath(path, (int)sizeof path))
        return 0;
    if (!SDL_GL_GetCurrentContext())
        return 0;
    PFNGLREADBUFFERPROC readBuffer = (PFNGLREADBUFFERPROC)SDL_GL_GetProcAddress("glReadBuffer");
    PFNGLREADPIXELSPROC readPixels = (PFNGLREADPIXELSPROC)SDL_GL_GetProcAddress("glReadPixels");
    PFNGLGETINTEGERVPROC getIntegerv = (PFNGLGETINTEGERVPROC)SDL_GL_GetProcAddress("glGetIntegerv");
    if (!readBuffer || !readPixels || !getIntegerv)
        return 0;
    const size_t bytes = (size_t)SCREENSHOT_SIZE * SCREENSHOT_SIZE * 4;
    uint8_t* pixels = (uint8_t*)calloc(bytes, 1);
    if (!pixels)
        return 0;
    // The window's back buffer; a framebuffer object bound for reading in its
    // place (the picture presented into a target of its own) is read from
    // its first colour attachment.
    GLint readFramebuffer = 0;
    getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    readBuffer(readFramebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    readPixels(0, 0, SCREENSHOT_SIZE, SCREENSHOT_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const int ok = WriteTgaImage(path, pixels, SCREENSHOT_SIZE, SCREENSHOT_SIZE);
    free(pixels);
    return ok;
}
