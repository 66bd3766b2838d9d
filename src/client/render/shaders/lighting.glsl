// Shading functions shared by the lit programs: the sRGB transfer curves and
// a Cook-Torrance surface with GGX distribution and Schlick geometry.
const float PI = 3.1415926;

vec3 converttosrgb3f(vec3 x)
{
    return mix(1.055 * pow(max(x, vec3(0.0)), vec3(1.0 / 2.4)) - 0.055, 12.92 * x, lessThan(x, vec3(0.0031308)));
}

vec3 converttolinear3f(vec3 x)
{
    return mix(pow(max((x + 0.055) / 1.055, vec3(0.0)), vec3(2.4)), x / 12.92, lessThan(x, vec3(0.04045)));
}

vec3 fresnel_factor(vec3 f0, float p)
{
    return mix(f0, vec3(1.0), pow(max(1.01 - p, 0.0), 5.0));
}

float D_GGX(float r, float NdH)
{
    float m = r * r;
    float m2 = m * m;
    float d = (NdH * m2 - NdH) * NdH + 1.0;
    return m2 / (PI * d * d);
}

float G_schlick(float r, float NdV, float NdL)
{
    float k = r * r * 0.5;
    float V = NdV * (1.0 - k) + k;
    float L = NdL * (1.0 - k) + k;
    return 0.25 / (V * L);
}

vec3 cooktorrance_specular(float NdL, float NdV, float NdH, vec3 F, float r)
{
    return F * G_schlick(r, NdV, NdL) * D_GGX(r, NdH);
}

// The city surfaces' lighting: sun light (lightcolour, dimmed by the shadow
// mask) plus the environment cube map as sky light, blurrier with roughness.
// The cube map is stored with world y and z mirrored, hence the flips.
vec3 pbr(vec3 albedo, float metallic, float r, float shadow, vec3 V, vec3 L, vec3 H, vec3 N,
         vec3 lightcolour, samplerCube cubemap)
{
    albedo = converttolinear3f(albedo);
    vec3 f0 = mix(vec3(0.02), albedo, metallic);
    float NdL = max(0.001, dot(N, L));
    float NdV = max(0.001, dot(N, V));
    float NdH = max(0.001, dot(N, H));
    float HdV = max(0.001, dot(H, V));
    vec3 F = fresnel_factor(f0, HdV);
    vec3 specular = cooktorrance_specular(NdL, NdV, NdH, F, r) * NdL;
    float g = 1.0 - pow(max(1.0 - NdL, 0.0), 1.0 + 3.0 * r);
    g = g * (1.0 - 0.375 * r);
    vec3 diffuse = (1.0 - F) * g;
    vec3 R = reflect(-V, N);
    R.yz = -R.yz;
    specular *= lightcolour * shadow;
    diffuse *= lightcolour * shadow;
    diffuse += converttolinear3f(textureLod(cubemap, R, 7.0).rgb) * 0.75;
    diffuse = diffuse * 1.5;
    specular += converttolinear3f(textureLod(cubemap, R, r * r * 8.0).rgb) * 0.75 * fresnel_factor(f0, NdV) * (1.0 - 0.5 * r);
    return converttosrgb3f(diffuse * mix(albedo, vec3(0.0), metallic) + specular);
}
