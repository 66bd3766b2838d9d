uniform vec3 lightambient;
uniform vec3 lightdiffuse;
uniform int land_usemask;
uniform sampler2D tex_normal;
uniform sampler2D tex_detail;
uniform sampler2D tex_color;
uniform usampler2D tex_mask;
uniform sampler2D tex_shadow;

in vec3 lightvec;
in vec3 viewvec;
in vec2 texcoord0;
in vec2 texcoord1;
in vec2 texcoordmask;

out vec4 fragcolor;

void main()
{
    if (land_usemask == 1 && landmasked(tex_mask, texcoordmask))
        discard;
    float shadow = texture(tex_shadow, gl_FragCoord.xy / vec2(textureSize(tex_shadow, 0))).r;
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
    vec3 colour = albedo * lightambient * (0.375 + NdL * 0.125) + albedo * lightdiffuse * s * shadow * 0.625;
    float g = 0.0625 + (1.0 - detail.r) * 0.5;
    float e = pow(1.0 - abs(dot(V, n)), 4.0);
    g = (g + (1.0 - g) * e) * 0.25;
    vec3 R = normalize(reflect(L, n));
    float RdV = max(dot(R, V), 0.0);
    colour += RdV * RdV * g * shadow * lightdiffuse;
    fragcolor = vec4(converttosrgb3f(colour), 1.0);
}
