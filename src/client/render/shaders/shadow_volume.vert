// Stencil shadow volumes: triangles with adjacency in, extruded silhouettes
// and caps out.
layout(location = 0) in vec3 vertexposition;

void main()
{
    gl_Position = vec4(vertexposition, 1.0);   // world space; the geometry stage projects
}
