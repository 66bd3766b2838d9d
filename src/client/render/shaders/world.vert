// City surfaces: cell layers, Brick quarters, buildings and track pieces.
uniform mat4 modelviewprojectionmatrix;
uniform vec3 viewposition;
uniform vec3 lightdirection;
uniform vec4 clipplane;

layout(location = 0) in vec3 invertex;
layout(location = 1) in vec3 intexcoord;   // u, v and the atlas layer
layout(location = 2) in vec3 innormal;

out vec3 wsposition;
out vec3 viewvec;
out vec3 normalvec;
out vec3 lightvec;
out vec3 texcoord;

void main()
{
    wsposition = invertex;
    gl_ClipDistance[0] = dot(vec4(wsposition, 1.0), clipplane);
    viewvec = viewposition - invertex;
    normalvec = innormal;
    lightvec = lightdirection;
    texcoord = intexcoord;
    gl_Position = modelviewprojectionmatrix * vec4(invertex, 1.0);
}
