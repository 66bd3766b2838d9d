uniform int land_usemask;
uniform usampler2D tex_mask;

in vec3 viewvec;
in vec2 texcoordmask;

out vec4 fragcolor;

void main()
{
    if (land_usemask == 1 && landmasked(tex_mask, texcoordmask))
        discard;
    // The distance in three 8-bit digits: 256 units, 1 unit, 1/256 unit.
    float d = length(viewvec);
    vec3 digits = floor(fract(vec3(d * 0.0000152587890625, d * 0.00390625, d)) * 256.0) / 255.0;
    fragcolor = vec4(digits, 1.0);
}
