// A separable 15-tap blur along sampledir.
uniform mat4 modelviewprojectionmatrix;

layout(location = 0) in vec3 position_in;

void main()
{
    gl_Position = modelviewprojectionmatrix * vec4(position_in, 1.0);
}
