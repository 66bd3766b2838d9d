uniform float texlod;
uniform samplerCube tex_color;

in vec3 viewvec;
in vec3 upvec;

out vec4 fragcolor;

const float SKY_PI = 3.1415926;

void main()
{
    vec3 F = normalize(viewvec);
    F.yz = -F.yz;
    vec3 Rt = normalize(cross(F, upvec));
    vec3 U = normalize(cross(Rt, F));
    float a = SKY_PI * 0.03125;
    // 5 x 5 taps over +-pi/32 with a cosine window, all from one level.
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int j = -2; j <= 2; j++) {
        for (int i = -2; i <= 2; i++) {
            vec3 dir = F + U * sin(float(j) * a * 0.5) + Rt * sin(float(i) * a * 0.5);
            float weight = cos(float(j) * SKY_PI * 0.375 * 0.5) * cos(float(i) * SKY_PI * 0.375 * 0.5);
            sum += textureLod(tex_color, dir, texlod).rgb * weight;
            total += weight;
        }
    }
    fragcolor = vec4(sum / total, 1.0);
}
