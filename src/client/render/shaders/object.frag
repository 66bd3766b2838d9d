uniform vec2 ooresolution;
uniform vec3 lightambient;
uniform vec3 lightdiffuse;
uniform int flags;
uniform sampler2D tex_color;
uniform sampler2D tex_shadowmap;
uniform samplerCube tex_cubemap;

in vec3 viewvec;
in vec3 normalvec;
in vec3 lightvec;
in vec2 texcoord;

out vec4 fragcolor;

const int OBJECT_CUBE_AMBIENT = 1;
const int OBJECT_RIM_LIGHT = 2;
const int OBJECT_MIRROR = 4;
const int OBJECT_SIMPLE_LIGHT = 16;

// The lit-surface model with gamma 2.2 in place of the sRGB curves and a
// blurrier, unconverted sky term: models are textured in gamma space.
vec3 pbr_object(vec3 albedo, float metallic, float r, float shadow, vec3 V, vec3 L, vec3 H, vec3 N)
{
    albedo = pow(max(albedo, vec3(0.0)), vec3(2.2));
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
    specular *= lightdiffuse * shadow;
    diffuse *= lightdiffuse * shadow;
    diffuse += textureLod(tex_cubemap, R, 9.0).rgb * 0.75;
    diffuse = diffuse * 1.5;
    specular += pow(max(textureLod(tex_cubemap, R, r * r * 8.0).rgb, vec3(0.0)), vec3(2.2)) * 0.5 * fresnel_factor(f0, NdV) * (1.0 - 0.5 * r);
    return pow(max(diffuse * mix(albedo, vec3(0.0), metallic) + specular, vec3(0.0)), vec3(1.0 / 2.2));
}

void main()
{
    float shadow = texture(tex_shadowmap, gl_FragCoord.xy * ooresolution).r;
    vec3 L = normalize(lightvec);
    vec3 V = normalize(viewvec);
    vec3 H = normalize(V + L);
    vec4 a = texture(tex_color, texcoord);
    vec3 N = normalize(normalvec);
    vec3 colour;
    if ((flags & OBJECT_SIMPLE_LIGHT) != 0) {
        float d = dot(L, N);
        vec3 skyN = vec3(N.x, -N.y, -N.z);
        if ((flags & OBJECT_CUBE_AMBIENT) == 0)
            colour = a.rgb * 1.5 * 0.5 * lightambient * (0.125 * d + 0.875);
        else
            colour = a.rgb * 2.0 * textureLod(tex_cubemap, skyN, 9.0).rgb;
        colour += a.rgb * lightdiffuse * max(d, 0.0) * shadow;
        if ((flags & OBJECT_RIM_LIGHT) != 0) {
            float NdV = dot(N, V);
            float e = NdV >= 0.0 ? 1.0 - NdV : 0.0;
            colour += lightdiffuse * e * e * textureLod(tex_cubemap, skyN, 9.0).rgb;
        }
        if ((flags & OBJECT_MIRROR) != 0) {
            vec3 R = reflect(V, N);
            R.x = -R.x;
            colour = mix(textureLod(tex_cubemap, normalize(R), 0.0).rgb, colour, 0.125);
        }
    } else {
        float metallic = 0.5;
        float roughness = 0.125;
        if (a.a < 0.5) {
            metallic = 0.0;
            roughness = 0.5;
        }
        colour = pbr_object(a.rgb, metallic, roughness, shadow, V, L, H, N);
    }
    fragcolor = vec4(colour, 1.0);
}
