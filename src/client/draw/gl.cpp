#include "draw/gl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

GLFunctionTable glFunctions;
int glMajorVersion = 0;
int glMinorVersion = 0;
int hasClipControl = 0;
int programBinaryFormats = 0;
int hasCopyImage = 0;
const char* glMissingFunction = "";

void ClearGLFunctions()
{
    std::memset(&glFunctions, 0, sizeof(glFunctions));
    glMajorVersion = 0;
    glMinorVersion = 0;
    hasClipControl = 0;
    programBinaryFormats = 0;
    hasCopyImage = 0;
    glMissingFunction = "";
}

int ParseGLVersion(const char* text, int* major, int* minor)
{
    if (!text)
        return 0;
    // GL ES strings start with "OpenGL ES "; desktop ones with the digits.
    while (*text && (*text < '0' || *text > '9'))
        text++;
    int a = 0, b = 0, digits = 0;
    while (*text >= '0' && *text <= '9' && digits < 6) {
        a = a * 10 + (*text - '0');
        text++;
        digits++;
    }
    if (digits == 0 || *text != '.')
        return 0;
    text++;
    digits = 0;
    while (*text >= '0' && *text <= '9' && digits < 6) {
        b = b * 10 + (*text - '0');
        text++;
        digits++;
    }
    if (digits == 0)
        return 0;
    *major = a;
    *minor = b;
    return 1;
}

int GLVersionIsSupported(int major, int minor)
{
    if (major < 3)
        return 0;
    if (major == 3 && minor < 3)
        return 0;
    return 1;
}

int GLVersionAtLeast33() { return GLVersionIsSupported(glMajorVersion, glMinorVersion); }

static int HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const GLubyte* ext = glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (ext && std::strcmp((const char*)ext, name) == 0)
            return 1;
    }
    return 0;
}

// A feature that is core from GL 4.<coreMinor> on, or an extension of the
// same entry point names on an older context the program runs on.
static int HasCoreOrExtension(int major, int minor, int coreMinor, const char* extension)
{
    if (major > 4 || (major == 4 && minor >= coreMinor))
        return 1;
    return GLVersionIsSupported(major, minor) && HasExtension(extension);
}

namespace {

// The GL library SDL opened on X11 exports every function of the table:
// its symbol table answers by hash, where the window system's lookup by
// name compares strings, several times slower over the some 340 names of a
// start-up. Only the library SDL uses by default is asked (another one
// named in the environment may not be the one of the context); a function
// it lacks, or any other window system, goes through SDL.
struct GLLibrary {
    void* handle = nullptr;
    GLLibrary()
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && std::strcmp(driver, "x11") == 0 && std::getenv("SDL_OPENGL_LIBRARY") == nullptr &&
            std::getenv("SDL_VIDEO_GL_DRIVER") == nullptr)
            handle = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    }
    ~GLLibrary()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    void* Function(const char* name) const
    {
        void* function = handle != nullptr ? dlsym(handle, name) : nullptr;
        return function != nullptr ? function : SDL_GL_GetProcAddress(name);
    }
};

}  // namespace

int LoadGLFunctions()
{
    ClearGLFunctions();
    const GLLibrary library;

#define VL_GL_LOAD(type, name)                                                  \
    glFunctions.p_##name = (type)library.Function(#name);                       \
    if (!glFunctions.p_##name) {                                                \
        ClearGLFunctions();                                                     \
        glMissingFunction = #name;                                              \
        return 0;                                                               \
    }
    VL_GL_CORE_FUNCTIONS(VL_GL_LOAD)
#undef VL_GL_LOAD

    const char* version = (const char*)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!ParseGLVersion(version, &major, &minor)) {
        // A context that cannot say its version is treated as too old.
        major = 0;
        minor = 0;
    }
    glMajorVersion = major;
    glMinorVersion = minor;

    // Clip control: core in 4.5, else the ARB extension (same entry point name).
    hasClipControl = 0;
    if (HasCoreOrExtension(major, minor, 5, "GL_ARB_clip_control")) {
        glFunctions.p_glClipControl = (PFNGLCLIPCONTROLPROC)library.Function("glClipControl");
        hasClipControl = glFunctions.p_glClipControl != nullptr;
    }

    // Program binaries: core in 4.1, else the ARB extension (same names).
    programBinaryFormats = 0;
    if (HasCoreOrExtension(major, minor, 1, "GL_ARB_get_program_binary")) {
        glFunctions.p_glProgramBinary = (PFNGLPROGRAMBINARYPROC)library.Function("glProgramBinary");
        glFunctions.p_glGetProgramBinary = (PFNGLGETPROGRAMBINARYPROC)library.Function("glGetProgramBinary");
        glFunctions.p_glProgramParameteri = (PFNGLPROGRAMPARAMETERIPROC)library.Function("glProgramParameteri");
        if (glFunctions.p_glProgramBinary && glFunctions.p_glGetProgramBinary && glFunctions.p_glProgramParameteri) {
            GLint formats = 0;
            glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
            programBinaryFormats = formats > 0 ? formats : 0;
        }
    }

    // Image copies: core in 4.3, else the ARB extension (same name).
    hasCopyImage = 0;
    if (HasCoreOrExtension(major, minor, 3, "GL_ARB_copy_image")) {
        glFunctions.p_glCopyImageSubData = (PFNGLCOPYIMAGESUBDATAPROC)library.Function("glCopyImageSubData");
        hasCopyImage = glFunctions.p_glCopyImageSubData != nullptr;
    }
    return 1;
}
