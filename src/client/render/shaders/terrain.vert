// The terrain, lit from its normal map with wrap lighting. Built with
// TERRAIN_PREPASS defined, the pre-pass's program: the same outputs and the
// eye-space vector of the distance colour besides.
uniform mat4 modelviewprojectionmatrix;
uniform vec3 lightdirection;
uniform vec3 viewposition;

layout(location = 0) in vec3 position_in;
layout(location = 1) in vec3 normal_in;

out vec3 lightvec;
out vec3 viewvec;
out vec2 texcoord0;
out vec2 texcoord1;
out vec2 texcoordmask;

#ifdef TERRAIN_PREPASS
uniform mat4 modelviewmatrix;
out vec3 eyevec;
#endif

void main()
{
    lightvec = lightdirection;
    viewvec = position_in - viewposition;   // from the eye to the point
    // The normal and colour maps span the terrain once (one texel per 8
    // units from -4096), t from the +z edge; the detail repeats every 32.
    texcoord0 = vec2((position_in.x * 0.125 + 512.0) * 0.00048828125, 1.0 - (position_in.z * 0.125 + 512.0) * 0.00048828125);
    texcoord1 = vec2(position_in.x * 0.03125, 1.0 - position_in.z * 0.03125);
    texcoordmask = landmaskcoord(position_in);
    gl_Position = modelviewprojectionmatrix * vec4(position_in, 1.0);
#ifdef TERRAIN_PREPASS
    // As the other surfaces of the pre-pass work it out.
    vec4 position = vec4(position_in, 1.0);
    eyevec = (modelviewmatrix * position).xyz;
#endif
}
