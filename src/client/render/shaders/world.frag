uniform vec2 ooresolution;
uniform int isreflection;
uniform vec3 planeposition;
uniform vec3 planenormal;
uniform vec3 lightambient;
uniform vec3 lightdiffuse;
uniform sampler2D tex_color;
uniform sampler2D tex_shadowmap;
uniform sampler2D tex_material;
uniform samplerCube tex_cubemap;
uniform sampler2DArray tex_atlas_color;
uniform sampler2DArray tex_atlas_material;

in vec3 wsposition;
in vec3 viewvec;
in vec3 normalvec;
in vec3 lightvec;
in vec3 texcoord;

out vec4 fragcolor;

void main()
{
    // The mirrored city of the water reflection keeps only what lies above
    // the water plane.
    if (isreflection == 1 && dot(wsposition - planeposition, planenormal) < 0.0)
        discard;
    float shadow = texture(tex_shadowmap, gl_FragCoord.xy * ooresolution).r;
    if (isreflection == 1)
        shadow = 0.5;
    vec3 L = normalize(lightvec);
    vec3 V = normalize(viewvec);
    vec3 H = normalize(V + L);
    vec4 atlas = texture(tex_atlas_color, texcoord);
    float overlay = atlas.a;
    vec3 albedo = mix(texture(tex_color, texcoord.xy).rgb, atlas.rgb, overlay);
    vec3 material = mix(converttolinear3f(texture(tex_material, texcoord.xy).rgb),
                        texture(tex_atlas_material, texcoord).rgb, overlay);
    fragcolor = vec4(pbr(albedo, material.r, material.g, shadow, V, L, H, normalize(normalvec), lightdiffuse, tex_cubemap), 1.0);
}
