// Placed models: static instances, debris and the character preview.
uniform mat4 modelviewprojectionmatrix;   // already holds the instance's placement
uniform vec3 viewposition;
uniform vec3 objposition;
uniform mat3 objorientation;
uniform vec3 lightdirection;

layout(location = 0) in vec3 position_in;
layout(location = 1) in vec2 vertextexcoord;
layout(location = 2) in vec3 vertexnormal;
layout(location = 3) in vec4 texcoordoffset;   // per-instance texture columns

out vec3 viewvec;
out vec3 normalvec;
out vec3 lightvec;
out vec2 texcoord;

void main()
{
    vec3 p = objorientation * position_in;
    viewvec = viewposition - (p + objposition);
    normalvec = objorientation * vertexnormal;
    lightvec = lightdirection;
    // A u of 16..19 names one of the instance's four texture columns.
    texcoord = vertextexcoord;
    if (vertextexcoord.x >= 16.0 && vertextexcoord.x < 20.0) {
        int column = int(floor(vertextexcoord.x)) - 16;
        texcoord.x = texcoordoffset[column];
    }
    gl_Position = modelviewprojectionmatrix * vec4(position_in, 1.0);
}
