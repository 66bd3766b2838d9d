// Skins a human's mesh by its bones; the result goes to a buffer through
// transform feedback (position, texture coordinate, normal: 32 bytes).
const int MAX_BONES = 16;
const int MAX_BONES_PER_VERTEX = 4;

uniform vec3 boneorgposition[MAX_BONES];
uniform vec3 boneposition[MAX_BONES];
uniform mat3 boneorientation[MAX_BONES];

layout(location = 0) in vec3 vertexposition;
layout(location = 1) in vec2 vertextexcoord;
layout(location = 2) in vec3 vertexnormal;
layout(location = 3) in vec4 texcoordoffset;
layout(location = 4) in ivec4 inboneid;
layout(location = 5) in vec4 inboneweight;

out vec3 vs_position_out;
out vec2 vs_texcoord_out;
out vec3 vs_normal_out;

void main()
{
    vec3 position = vec3(0.0);
    vec3 normal = vec3(0.0);
    for (int k = 0; k < MAX_BONES_PER_VERTEX; k++) {
        float weight = inboneweight[k];
        if (weight > 0.0) {
            // A bone number from a model file outside the table reads the
            // last bone rather than past the uniform array.
            int b = clamp(inboneid[k], 0, MAX_BONES - 1);
            position += (boneorientation[b] * (vertexposition - boneorgposition[b]) + boneposition[b]) * weight;
            normal += (boneorientation[b] * vertexnormal) * weight;
        }
    }
    vs_position_out = position;
    vs_texcoord_out = vertextexcoord;
    vs_normal_out = normal;
    gl_Position = vec4(position, 1.0);
}
