uniform int land_usemask;
uniform usampler2D tex_mask;

in vec3 viewvec;
in vec2 texcoordmask;

out vec4 fragcolor;

void main()
{
    if (land_usemask == 1 && landmasked(tex_mask, texcoordmask))
        discard;
    fragcolor = distancecolour(viewvec);
}
