// The distance pre-pass: every opaque surface writes its eye distance.
uniform mat4 modelviewprojectionmatrix;
uniform mat4 modelviewmatrix;

layout(location = 0) in vec3 position_in;

out vec3 viewvec;
out vec2 texcoordmask;

void main()
{
    vec4 position = vec4(position_in, 1.0);
    viewvec = (modelviewmatrix * position).xyz;
    texcoordmask = landmaskcoord(position_in);
    gl_Position = modelviewprojectionmatrix * position;
}
