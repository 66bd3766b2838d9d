// The batch renderer: the 2D program, the immediate-mode vertex batch and the
// library's start.

#include "draw/batch.h"

#include "draw/atlas.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/program_binary.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/utility.h"

#include <cstring>

BatchProgram batchProgram;
BatchState batchState;
RectScratch rectScratch;
float batchColor[4];
float batchTexCoord[2];
uint32_t batchStreamBuffer;
int32_t batchStreamBytes;
uint32_t quadIndexBuffer;
uint16_t quadIndices[BATCH_QUAD_COUNT * 6];
int zdVirtualFollowsWindow;
int zdNetworkStarted;
int batchDrawCount;

// The 2D program: every fragment is the bound texture's texel times the
// vertex colour.
static const char* const BATCH_VERTEX_SOURCE =
    "#version 330 core\n"
    "uniform mat4 modelviewprojectionmatrix;\n"
    "\n"
    "layout(location=0) in vec3 vertexposition;\n"
    "layout(location=1) in vec2 vertextexcoord;\n"
    "layout(location=2) in vec4 vertexcolor;\n"
    "\n"
    "out vec2 texcoord;\n"
    "out vec4 color;\n"
    "\n"
    "void main()\n"
    "  {\n"
    "  color=vertexcolor;\n"
    "  texcoord=vertextexcoord;\n"
    "  gl_Position=modelviewprojectionmatrix*vec4(vertexposition,1.0);\n"
    "  }";

static const char* const BATCH_FRAGMENT_SOURCE =
    "#version 330 core\n"
    "uniform sampler2D tex_color;\n"
    "\n"
    "in vec2 texcoord;\n"
    "in vec4 color;\n"
    "\n"
    "out vec4 fragcolor;\n"
    "\n"
    "void main()\n"
    "  {\n"
    "  fragcolor=texture(tex_color,texcoord)*color;\n"
    "  }";

int ZDInit(int flags)
{
    ZDStartClock();
    zdVirtualFollowsWindow = (flags & ZD_INIT_VIRTUAL_FOLLOWS_WINDOW) ? 1 : 0;
    // Sockets need no library start on this platform; only record the request
    // so the network shut-down knows the library owns it.
    if (flags & ZD_INIT_NETWORK)
        zdNetworkStarted = 1;
    ZDInitBatchRenderer();
    if (!(flags & ZD_INIT_TEXTURE_NAMES_LATER))
        ZDCreateLibraryTextures();
    return 1;
}

// The stored binary's key: the sources and the driver that compiled them.
static uint64_t BatchProgramKey()
{
    const char* const texts[5] = {BATCH_VERTEX_SOURCE, BATCH_FRAGMENT_SOURCE,
                                  (const char*)glGetString(GL_VENDOR), (const char*)glGetString(GL_RENDERER),
                                  (const char*)glGetString(GL_VERSION)};
    return ZDProgramBinaryKey(texts, 5);
}

// Compiles and links the 2D program from its sources, and keeps its binary
// for the next start when there is a place for it.
static void CompileBatchProgram(uint64_t key)
{
    batchProgram.vertexShader = glCreateShader(GL_VERTEX_SHADER);
    batchProgram.fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);

    glShaderSource(batchProgram.vertexShader, 1, &BATCH_VERTEX_SOURCE, nullptr);
    glCompileShader(batchProgram.vertexShader);
    glAttachShader(batchProgram.program, batchProgram.vertexShader);
    glShaderSource(batchProgram.fragmentShader, 1, &BATCH_FRAGMENT_SOURCE, nullptr);
    glCompileShader(batchProgram.fragmentShader);
    glAttachShader(batchProgram.program, batchProgram.fragmentShader);

    const int keep = programBinaryPath[0] != '\0' && programBinaryFormats > 0;
    if (keep)
        glProgramParameteri(batchProgram.program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(batchProgram.program);
    GLint linked = GL_FALSE;
    glGetProgramiv(batchProgram.program, GL_LINK_STATUS, &linked);
    if (keep && linked == GL_TRUE)
        ZDSaveProgramBinary(batchProgram.program, programBinaryPath, key);
}

void ZDInitBatchRenderer()
{
    // The driver's compile of the sources is much of a software GL's
    // start-up: a binary kept from an earlier start is used when it is good.
    const uint64_t key = programBinaryPath[0] != '\0' && programBinaryFormats > 0 ? BatchProgramKey() : 0;
    batchProgram.program = glCreateProgram();
    batchProgram.vertexShader = 0;
    batchProgram.fragmentShader = 0;
    const int loaded = ZDLoadProgramBinary(batchProgram.program, programBinaryPath, key);
    batchProgramFromBinary = loaded == 1 ? 1 : 0;
    if (loaded < 0) {
        // The driver refused the binary, which may leave the program object
        // in any state: the sources go into a fresh one.
        glDeleteProgram(batchProgram.program);
        batchProgram.program = glCreateProgram();
    }
    if (!batchProgramFromBinary)
        CompileBatchProgram(key);
    glUseProgram(batchProgram.program);
    batchProgram.mvpLocation = glGetUniformLocation(batchProgram.program, "modelviewprojectionmatrix");
    batchProgram.texColorLocation = glGetUniformLocation(batchProgram.program, "tex_color");
    glUniform1i(batchProgram.texColorLocation, 0);

    glGenVertexArrays(1, &batchProgram.vertexArray);
    glGenBuffers(1, &batchProgram.rectBuffer);
    glGenTextures(1, &batchProgram.whiteTexture);

    static const uint8_t WHITE_TEXEL[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, batchProgram.whiteTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, WHITE_TEXEL);
    if (!GpuStorageMade(GPU_STORAGE_TEXTURES))
        BlankBoundTexture(GL_TEXTURE_2D, 1);

    glGenBuffers(1, &batchStreamBuffer);
    glGenBuffers(1, &quadIndexBuffer);

    // One vertex array object for the whole process; every draw sets its
    // attribute pointers on it.
    glBindVertexArray(batchProgram.vertexArray);

    glBindBuffer(GL_ARRAY_BUFFER, batchStreamBuffer);
    batchStreamBytes = BATCH_STREAM_START_BYTES;
    glBufferData(GL_ARRAY_BUFFER, batchStreamBytes, nullptr, GL_STREAM_DRAW);
    // Without storage the first flush asks for it again.
    if (!GpuStorageMade(GPU_STORAGE_BATCHES))
        batchStreamBytes = 0;

    for (int k = 0; k < BATCH_QUAD_COUNT; k++) {
        const uint16_t base = (uint16_t)(4 * k);
        uint16_t* q = &quadIndices[6 * k];
        q[0] = base;
        q[1] = (uint16_t)(base + 1);
        q[2] = (uint16_t)(base + 2);
        q[3] = base;
        q[4] = (uint16_t)(base + 2);
        q[5] = (uint16_t)(base + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(quadIndices), quadIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Quads are never drawn from an index list the driver could not make.
    if (!GpuStorageMade(GPU_STORAGE_BATCHES)) {
        glDeleteBuffers(1, &quadIndexBuffer);
        quadIndexBuffer = 0;
    }
}

// ---------------------------------------------------------------------------
// Pushing vertices
// ---------------------------------------------------------------------------

static inline void PushVertex(float x, float y, float z)
{
    const int limit = batchState.mode == BATCH_TRIANGLES ? BATCH_TRIANGLE_LIMIT : BATCH_MAX_VERTICES;
    if (batchState.vertexCount >= limit) {
        ZDFlushBatch();
        batchState.vertexCount = 0;
        batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    }
    // A caller that left a staging layout or a count of its own behind that
    // would put this vertex past the array starts a fresh batch instead.
    long index = (long)batchState.vertexCount * batchState.floatsPerVertex;
    if (batchState.vertexCount < 0 || batchState.floatsPerVertex < 0 ||
        index + BATCH_FLOATS_PER_VERTEX > (long)(BATCH_MAX_VERTICES * BATCH_FLOATS_PER_VERTEX)) {
        batchState.vertexCount = 0;
        batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
        index = 0;
    }
    float* v = &batchState.vertices[index];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = batchTexCoord[0];
    v[4] = batchTexCoord[1];
    v[5] = batchColor[0];
    v[6] = batchColor[1];
    v[7] = batchColor[2];
    v[8] = batchColor[3];
    batchState.vertexCount++;
}

void ZDVertex2f(float x, float y) { PushVertex(x, y, 0.0f); }
void ZDVertex2fv(const float* p) { PushVertex(p[0], p[1], 0.0f); }
void ZDVertex3f(float x, float y, float z) { PushVertex(x, y, z); }
void ZDVertex3fv(const float* p) { PushVertex(p[0], p[1], p[2]); }

void SetBatchColor(float r, float g, float b, float a)
{
    batchColor[0] = r;
    batchColor[1] = g;
    batchColor[2] = b;
    batchColor[3] = a;
}

void SetBatchTexCoord(float u, float v)
{
    batchTexCoord[0] = u;
    batchTexCoord[1] = v;
}

// ---------------------------------------------------------------------------
// Flushing
// ---------------------------------------------------------------------------

int32_t BatchStreamBytesFor(int32_t current, int32_t bytes)
{
    int32_t size = current > 0 ? current : BATCH_STREAM_START_BYTES;
    while (size < bytes && size < BATCH_STREAM_MAX_BYTES)
        size = size > BATCH_STREAM_MAX_BYTES / 2 ? BATCH_STREAM_MAX_BYTES : size * 2;
    return size;
}

static void DrawBatch(int useProgram)
{
    int count = batchState.vertexCount;
    const int fpv = batchState.floatsPerVertex;
    if (count <= 0)
        return;
    // Staging users may pick another layout; never read past the array.
    if (fpv <= 0)
        return;
    const int maxCount = (BATCH_MAX_VERTICES * BATCH_FLOATS_PER_VERTEX) / fpv;
    if (count > maxCount)
        count = maxCount;

    glBindBuffer(GL_ARRAY_BUFFER, batchStreamBuffer);
    const int32_t bytes = count * fpv * 4;
    if (bytes > batchStreamBytes) {
        batchStreamBytes = BatchStreamBytesFor(batchStreamBytes, bytes);
        glBufferData(GL_ARRAY_BUFFER, batchStreamBytes, nullptr, GL_STREAM_DRAW);
        // A stream buffer the driver could not make is not drawn from; the
        // next flush asks again.
        if (!GpuStorageMade(GPU_STORAGE_BATCHES)) {
            batchStreamBytes = 0;
            return;
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bytes, batchState.vertices);
    if (useProgram) {
        glUseProgram(batchProgram.program);
        glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
    }
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const GLsizei stride = fpv * 4;
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void*)12);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (const void*)20);

    switch (batchState.mode) {
    case BATCH_TRIANGLES:
        glDrawArrays(GL_TRIANGLES, 0, count);
        batchDrawCount++;
        break;
    case BATCH_QUADS: {
        int n = (count / 4) * 6;
        if (n > BATCH_MAX_QUAD_INDICES)
            n = BATCH_MAX_QUAD_INDICES;
        if (quadIndexBuffer == 0)
            break;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
        glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_SHORT, (const void*)0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        batchDrawCount++;
        break;
    }
    case BATCH_LINES:
        glDrawArrays(GL_LINES, 0, count);
        batchDrawCount++;
        break;
    case BATCH_POINTS:
        glDrawArrays(GL_POINTS, 0, count);
        batchDrawCount++;
        break;
    default:
        break;
    }

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
}

void ZDFlushBatch() { DrawBatch(1); }

void ZDDrawBatchNoProgram() { DrawBatch(0); }

void ZDResetBatchState()
{
    std::memset(&batchProgram, 0, sizeof(batchProgram));
    batchState.mode = 0;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    rectScratch.vertexCount = 0;
    rectScratch.floatsPerVertex = 0;
    std::memset(batchColor, 0, sizeof(batchColor));
    std::memset(batchTexCoord, 0, sizeof(batchTexCoord));
    batchStreamBuffer = 0;
    batchStreamBytes = 0;
    quadIndexBuffer = 0;
    zdVirtualFollowsWindow = 0;
    zdNetworkStarted = 0;
    batchDrawCount = 0;
    batchProgramFromBinary = 0;
    programBinaryPath[0] = '\0';
}

void ZDResetDrawLayer()
{
    ZDResetBatchState();
    ZDResetViewState();
    ZDResetTextures();
    ZDResetAtlases();
    ZDResetFonts();
    ResetGpuStorageChecks();
}
