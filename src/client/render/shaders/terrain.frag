// The terrain's colour. One program draws it in the colour pass. With
// TERRAIN_PREPASS defined, the depth pre-pass works out the light of each
// terrain fragment there but for the shadow mask's factor, which exists only
// after the pre-pass, and keeps it with the fragment's depth in two float
// targets; with TERRAIN_FINISH defined, a
// pass over the whole picture in the terrain's place of the colour pass
// adds the shadow factor where a terrain fragment passes the depth test. The split keeps every operation and its
// order, so both ways give the same colour to the bit.
uniform vec3 lightambient;
uniform vec3 lightdiffuse;
uniform int land_usemask;
uniform sampler2D tex_normal;
uniform sampler2D tex_detail;
uniform sampler2D tex_color;
uniform usampler2D tex_mask;
uniform sampler2D tex_shadow;

// The light without the shadow factor: what the shadow leaves alone, the
// sun's share and the specular weight.
struct terrainlight
{
    vec3 unshadowed;
    vec3 sun;
    float specular;
};

vec4 shadeterrain(terrainlight t, float shadow)
{
    vec3 colour = t.unshadowed + t.sun * shadow * 0.625;
    colour += t.specular * shadow * lightdiffuse;
    return vec4(converttosrgb3f(colour), 1.0);
}

float shadowfactor()
{
    return texture(tex_shadow, gl_FragCoord.xy / vec2(textureSize(tex_shadow, 0))).r;
}

#if !defined(TERRAIN_FINISH)
in vec3 lightvec;
in vec3 viewvec;
in vec2 texcoord0;
in vec2 texcoord1;
in vec2 texcoordmask;

bool terrainmasked()
{
    return land_usemask == 1 && landmasked(tex_mask, texcoordmask);
}

terrainlight lightterrain()
{
    vec3 L = normalize(lightvec);
    vec3 V = normalize(viewvec);
    vec3 n = normalize(texture(tex_normal, texcoord0).xyz - 0.5);
    // Wrap lighting: light reaches a quarter past the terminator.
    const float rho = 3.0;
    const float wrapk = (1.0 + rho) / rho;
    float NdL = dot(n, L);
    float s = 0.25 + 0.75 * max(NdL, 0.0);
    s = wrapk * (1.0 - 1.0 / (1.0 + rho * s));
    vec4 detail = texture(tex_detail, texcoord1);
    vec3 albedo = converttolinear3f(detail.rgb) * converttolinear3f(texture(tex_color, texcoord0).rgb);
    float g = 0.0625 + (1.0 - detail.r) * 0.5;
    float e = pow(1.0 - abs(dot(V, n)), 4.0);
    g = (g + (1.0 - g) * e) * 0.25;
    vec3 R = normalize(reflect(L, n));
    float RdV = max(dot(R, V), 0.0);
    terrainlight t;
    t.unshadowed = albedo * lightambient * (0.375 + NdL * 0.125);
    t.sun = albedo * lightdiffuse * s;
    t.specular = RdV * RdV * g;
    return t;
}
#endif

#if defined(TERRAIN_PREPASS)
in vec3 eyevec;

layout(location = 0) out vec4 fragdistance;
layout(location = 1) out vec4 fragunshadowed;  // rgb unshadowed light, a specular weight
layout(location = 2) out vec4 fragsun;         // rgb sun light, a window depth

void main()
{
    if (terrainmasked())
        discard;
    fragdistance = distancecolour(eyevec);
    terrainlight t = lightterrain();
    fragunshadowed = vec4(t.unshadowed, t.specular);
    fragsun = vec4(t.sun, gl_FragCoord.z);
}
#elif defined(TERRAIN_FINISH)
uniform sampler2D tex_unshadowed;
uniform sampler2D tex_sun;

out vec4 fragcolor;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sun = texelFetch(tex_sun, p, 0);
    if (sun.a < 0.0)
        discard;   // no terrain fragment was kept here
    vec4 unshadowed = texelFetch(tex_unshadowed, p, 0);
    // The kept fragment's depth meets the finished depth buffer as the
    // fragment itself would have.
    gl_FragDepth = sun.a;
    fragcolor = shadeterrain(terrainlight(unshadowed.rgb, sun.rgb, unshadowed.a), shadowfactor());
}
#else
out vec4 fragcolor;

void main()
{
    if (terrainmasked())
        discard;
    float shadow = shadowfactor();
    fragcolor = shadeterrain(lightterrain(), shadow);
}
#endif
