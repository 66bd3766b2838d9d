uniform sampler2D tex_hdrcolor;
uniform sampler2D tex_hdrbloom;   // bound beside the colour; no bloom is added

in vec2 texcoord;

out vec4 fragcolor;

void main()
{
    fragcolor = vec4(texture(tex_hdrcolor, texcoord).rgb, 1.0);
}
