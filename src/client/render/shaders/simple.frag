uniform vec2 ooresolution;
uniform vec3 lightambient;
uniform vec3 lightdiffuse;
uniform sampler2D tex_color;
uniform samplerCube tex_cubemap;

in vec3 viewvec;
in vec3 normalvec;
in vec3 lightvec;
in vec2 texcoord;

out vec4 fragcolor;

void main()
{
    vec3 V = normalize(viewvec);
    vec3 N = normalize(normalvec);
    vec3 R = normalize(reflect(-V, N));
    R.yz = -R.yz;
    // Far glass turns towards the sky's haze; near glass mirrors the sky more
    // at grazing angles. The two weights never sum above 1.
    float t = clamp((length(viewvec) - 32.0) * 0.125 * 0.125 * 0.75, 0.0, 1.0);
    float s = min(0.5 + 0.5 * pow(1.0 - abs(dot(V, N)), 3.0), 1.0);
    if (s + t > 1.0)
        t = 1.0 - s;
    vec3 base = gl_FrontFacing ? texture(tex_cubemap, R).rgb : vec3(0.03125);
    float alpha = s + t;
    if (!gl_FrontFacing)
        alpha *= 0.25;
    fragcolor = vec4(base * s + lightambient * t * 0.5, alpha);
}
