#pragma once

// The immediate-mode vertex batch and the one 2D shader program through which
// everything that is not a world mesh is drawn (GUI, HUD, text, debug lines,
// screens rendered into textures).
//
// A batch has no begin call. The caller writes batchState.mode, sets
// batchState.vertexCount = 0 and batchState.floatsPerVertex = 9, sets
// batchColor (and batchTexCoord when it textures), binds a texture on unit 0,
// pushes vertices with ZDVertex*, then calls ZDFlushBatch:
//
//     glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
//     batchState.mode = BATCH_LINES;
//     batchState.vertexCount = 0;
//     batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
//     SetBatchColor(1, 0, 0, 1);
//     ZDVertex3f(0, 0, 0);
//     ZDVertex3f(1, 0, 0);
//     ZDFlushBatch();
//
// All functions need the GL context current on the calling (main) thread.

#include <cstdint>

constexpr int BATCH_MAX_VERTICES = 65536;
constexpr int BATCH_FLOATS_PER_VERTEX = 9;        // x y z, u v, r g b a
constexpr int BATCH_TRIANGLE_LIMIT = 65532;       // 21,844 whole triangles
constexpr int BATCH_QUAD_COUNT = 16384;           // quads in quadIndexBuffer
constexpr int BATCH_MAX_QUAD_INDICES = 98304;     // BATCH_QUAD_COUNT * 6
// The stream buffer starts at 64 KiB (1,820 vertices, more than a menu
// screen draws in one batch) and doubles as a batch needs more, up to the
// whole batch: the driver clears what it is given at once.
constexpr int BATCH_STREAM_START_BYTES = 65536;
constexpr int BATCH_STREAM_MAX_BYTES = BATCH_MAX_VERTICES * BATCH_FLOATS_PER_VERTEX * 4;
constexpr int RECT_SCRATCH_MAX_VERTICES = 4000;   // 1,000 glyphs of 4 vertices
constexpr int RECT_SCRATCH_MAX_FLOATS_PER_VERTEX = 5;

// Batch modes.
constexpr int BATCH_TRIANGLES = 0;
constexpr int BATCH_QUADS = 1;
constexpr int BATCH_LINES = 2;
constexpr int BATCH_POINTS = 3;

// ZDInit flags.
constexpr int ZD_INIT_VIRTUAL_FOLLOWS_WINDOW = 1;
constexpr int ZD_INIT_NETWORK = 2;
// The library's texture names are left for ZDCreateLibraryTextures: the
// driver makes a whole texture object for each of the 2048, which a first
// frame without library textures does not need.
constexpr int ZD_INIT_TEXTURE_NAMES_LATER = 4;

struct BatchProgram {
    uint32_t program;
    uint32_t vertexShader;
    uint32_t fragmentShader;
    int32_t mvpLocation;          // "modelviewprojectionmatrix"
    int32_t texColorLocation;     // "tex_color", set once to unit 0
    uint32_t whiteTexture;        // 1x1 opaque white texel
    uint32_t vertexArray;         // the one vertex array object of the program
    uint32_t rectBuffer;          // stream buffer of the one-shot draws (rectScratch)
};

struct BatchState {
    int32_t mode;                 // BATCH_TRIANGLES .. BATCH_POINTS; other values draw nothing
    int32_t vertexCount;
    int32_t floatsPerVertex;      // 9 for the 2D program
    float vertices[BATCH_MAX_VERTICES * BATCH_FLOATS_PER_VERTEX];
};

// Vertex block of the one-shot draws (rectangles, atlas entries, glyph runs):
// each draw writes it from the start and streams it through rectBuffer.
struct RectScratch {
    int32_t vertexCount;
    int32_t floatsPerVertex;
    float vertices[RECT_SCRATCH_MAX_VERTICES * RECT_SCRATCH_MAX_FLOATS_PER_VERTEX];
};

extern BatchProgram batchProgram;
extern BatchState batchState;
extern RectScratch rectScratch;
extern float batchColor[4];       // r g b a given to each pushed vertex
extern float batchTexCoord[2];    // u v given to each pushed vertex
extern uint32_t batchStreamBuffer;
extern int32_t batchStreamBytes;  // the stream buffer's size in bytes, 0 before ZDInitBatchRenderer
extern uint32_t quadIndexBuffer;
extern uint16_t quadIndices[BATCH_QUAD_COUNT * 6];

// The 1x1 white texture under the name other subsystems use for it.
inline uint32_t& batchWhiteTexture = batchProgram.whiteTexture;

// Set by ZDInit: the virtual screen follows the window size (flag 1), and the
// network layer was started through the library (flag 2, read and cleared by
// the network shut-down).
extern int zdVirtualFollowsWindow;
extern int zdNetworkStarted;

// The library's start: flags as above, ZDInitBatchRenderer, then one GL name
// for each of the 2048 library textures. Returns 1.
int ZDInit(int flags);

// Builds the 2D program and the batch's GL objects and binds the vertex array
// object for the life of the process.
void ZDInitBatchRenderer();

// Pushers: flush first when the batch is full (65,532 vertices in triangle
// mode, 65,536 otherwise), keeping mode, colour and texture coordinate.
void ZDVertex2f(float x, float y);
void ZDVertex2fv(const float* p);
void ZDVertex3f(float x, float y, float z);
void ZDVertex3fv(const float* p);

// The stream buffer's size for a batch of `bytes`: the current size
// doubled (from BATCH_STREAM_START_BYTES) until it holds them, at most
// BATCH_STREAM_MAX_BYTES; the current size when it holds them already.
int32_t BatchStreamBytesFor(int32_t current, int32_t bytes);

// Draws the queued vertices with the 2D program and the current mvp in the
// batch's mode (the stream buffer grows first when they do not fit). Does not change vertexCount; an empty batch makes no GL call.
void ZDFlushBatch();

// The same draw for a caller that bound its own program and uniforms.
void ZDDrawBatchNoProgram();

// Convenience setters of batchColor / batchTexCoord.
void SetBatchColor(float r, float g, float b, float a);
void SetBatchTexCoord(float u, float v);

// Number of draw calls issued by batch flushes since the last reset (tests
// and benchmarks read it to count automatic flushes).
extern int batchDrawCount;

// Back to the start-up state: empty batch and scratch, zero colour, the GL
// object names forgotten (they belong to a context that may be gone).
void ZDResetBatchState();

// Every table of the drawing layer back to the start-up state (batch, view,
// textures, atlases, fonts); pixel blocks are freed, GL names forgotten.
void ZDResetDrawLayer();
