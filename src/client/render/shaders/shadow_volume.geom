layout(triangles_adjacency) in;
layout(triangle_strip, max_vertices = 18) out;

uniform mat4 modelmatrix;
uniform mat4 modelviewprojectionmatrix;
uniform vec3 lightdirection;
uniform float shadowlength;
uniform mat4 projectionmatrix;
uniform mat4 viewmatrix;

// A triangle (a, b, c) faces the light when any corner's normal does; only
// triangles turned away from the light on all three corners cast a volume.
bool faceslight(vec3 a, vec3 b, vec3 c)
{
    vec3 n0 = cross(c - a, b - a);
    vec3 n1 = cross(a - b, c - b);
    vec3 n2 = cross(b - c, a - c);
    return dot(n0, lightdirection) >= 0.0 || dot(n1, lightdirection) >= 0.0 || dot(n2, lightdirection) >= 0.0;
}

void emitquad(vec4 a, vec4 b, vec4 c, vec4 d)
{
    gl_Position = a; EmitVertex();
    gl_Position = b; EmitVertex();
    gl_Position = c; EmitVertex();
    gl_Position = d; EmitVertex();
    EndPrimitive();
}

void main()
{
    vec3 p0 = gl_in[0].gl_Position.xyz;
    vec3 p1 = gl_in[1].gl_Position.xyz;
    vec3 p2 = gl_in[2].gl_Position.xyz;
    vec3 p3 = gl_in[3].gl_Position.xyz;
    vec3 p4 = gl_in[4].gl_Position.xyz;
    vec3 p5 = gl_in[5].gl_Position.xyz;
    if (faceslight(p0, p2, p4))
        return;
    vec3 e = lightdirection * -shadowlength;
    vec4 s0 = modelviewprojectionmatrix * vec4(p0, 1.0);
    vec4 s1 = modelviewprojectionmatrix * vec4(p2, 1.0);
    vec4 s2 = modelviewprojectionmatrix * vec4(p4, 1.0);
    vec4 s3 = modelviewprojectionmatrix * vec4(p0 + e, 1.0);
    vec4 s4 = modelviewprojectionmatrix * vec4(p2 + e, 1.0);
    vec4 s5 = modelviewprojectionmatrix * vec4(p4 + e, 1.0);
    if (faceslight(p0, p1, p2))
        emitquad(s1, s0, s4, s3);
    if (faceslight(p2, p3, p4))
        emitquad(s2, s1, s5, s4);
    if (faceslight(p4, p5, p0))
        emitquad(s0, s2, s3, s5);
    gl_Position = s0; EmitVertex();
    gl_Position = s1; EmitVertex();
    gl_Position = s2; EmitVertex();
    EndPrimitive();
    gl_Position = s3; EmitVertex();
    gl_Position = s5; EmitVertex();
    gl_Position = s4; EmitVertex();
    EndPrimitive();
}
