// Filters one mip level of the environment cube map from the level above.
uniform mat4 modelviewprojectionmatrix;

layout(location = 0) in vec3 position_in;
layout(location = 1) in vec3 viewvec_in;
layout(location = 2) in vec3 upvec_in;

out vec3 viewvec;
out vec3 upvec;

void main()
{
    viewvec = viewvec_in;
    upvec = upvec_in;
    gl_Position = modelviewprojectionmatrix * vec4(position_in, 1.0);
}
