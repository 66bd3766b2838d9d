uniform vec2 ooresolution;
uniform int isreflection;
uniform int flags;
uniform vec3 planeposition;
uniform vec3 planenormal;
uniform vec3 lightambient;
uniform vec3 lightdiffuse;
uniform sampler2DArray tex_color;
uniform sampler2D tex_shadowmap;
uniform sampler2DArray tex_material;
uniform samplerCube tex_cubemap;

in vec3 wsposition;
in vec3 viewvec;
in vec3 normalvec;
in vec3 lightvec;
in vec2 texcoord;
flat in int texlevel;

out vec4 fragcolor;

void main()
{
    if (isreflection == 1 && dot(wsposition - planeposition, planenormal) < 0.0)
        discard;
    float shadow = texture(tex_shadowmap, gl_FragCoord.xy * ooresolution).r;
    vec3 L = normalize(lightvec);
    vec3 V = normalize(viewvec);
    vec3 H = normalize(V + L);
    vec3 N = normalize(normalvec);
    vec4 t = texture(tex_color, vec3(texcoord, float(texlevel)));
    float shine = t.a;
    vec3 m = converttolinear3f(texture(tex_material, vec3(texcoord, float(texlevel))).rgb);
    vec3 colour = pbr(t.rgb, m.r, m.g, shadow, V, L, H, N, lightdiffuse, tex_cubemap);
    // Glossy layers (alpha of the colour) blend towards a mirror of the sky,
    // stronger at grazing angles.
    if (shine > 0.0) {
        float s = 0.5 + 0.5 * pow(1.0 - abs(dot(-V, N)), 2.5);
        vec3 R = reflect(-V, N);
        R.yz = -R.yz;
        R = normalize(R);
        vec3 gloss = texture(tex_cubemap, R).rgb * s + lightambient * (1.0 - s) * 0.5;
        colour = mix(colour, gloss, shine);
    }
    fragcolor = vec4(colour, 1.0);
}
