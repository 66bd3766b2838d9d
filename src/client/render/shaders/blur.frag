uniform vec2 ooresolution;
uniform vec2 sampledir;
uniform vec4 blurfilter;    // weights of the centre and taps 1..3
uniform vec4 blurfilter2;   // weights of taps 4..7
uniform sampler2D tex_color;

out vec4 fragcolor;

void main()
{
    vec2 c = gl_FragCoord.xy * ooresolution;
    float weights[8] = float[8](blurfilter.r, blurfilter.g, blurfilter.b, blurfilter.a,
                                blurfilter2.r, blurfilter2.g, blurfilter2.b, blurfilter2.a);
    vec3 colour = texture(tex_color, c).rgb * weights[0];
    for (int k = 1; k <= 7; k++)
        colour += (texture(tex_color, c - float(k) * sampledir).rgb + texture(tex_color, c + float(k) * sampledir).rgb) * weights[k];
    fragcolor = vec4(colour, 1.0);
}
