uniform int flags;
uniform mat4 texturematrix;   // world to reflection texture coordinates
uniform vec3 waterangle;
uniform sampler2D tex_color;

in vec3 wsposition;

out vec4 fragcolor;

const float TILESIZE = 0.25;
const float WAVESIZE = 0.125;
const float WATER_PI = 3.1415926;

void main()
{
    vec4 P = texturematrix * vec4(wsposition, 1.0);
    // A pyramid over each 4 x 4 tile, flat-topped at WAVESIZE, bobbing with
    // a phase of its own.
    float h = min(0.5 - abs(0.5 - fract(wsposition.x * TILESIZE)), WAVESIZE);
    h = min(h, min(0.5 - abs(0.5 - fract(wsposition.z * TILESIZE)), WAVESIZE));
    h = h * (0.0625 / WAVESIZE) * 2.0;
    float rnd = fract(sin(dot(floor(wsposition.xz * TILESIZE), vec2(12.9898, 4.1414))) * 43758.5453);
    h = cos(rnd * WATER_PI * 2.0 + waterangle.x) * h;
    P.y = P.y - h;
    fragcolor = vec4(textureProj(tex_color, P).rgb * (0.75 + h * 0.5) * 1.5, 1.0);
}
