// atmoconstant: x scattering strength, y world units to atmosphere units,
// z atmosphere thickness, w planet radius; the planet's centre is the origin.
uniform vec4 atmoconstant;
uniform vec3 atmowavelength;
uniform vec3 worldposition;   // the eye in atmosphere units
uniform vec2 ooresolution;
uniform int numofsamples;
uniform sampler2D tex_depth;

in vec3 viewvec;
in vec3 lightvec;

out vec4 fragcolor;

const float ATMOSPHERE_PI = 3.14159265359;

// From a point inside the sphere of radius r along dir to its surface.
float distancetoouter(vec3 p, vec3 dir, float r)
{
    float s = dot(p, dir);
    float b2 = dot(p, p) - s * s;
    return sqrt(max(r * r - b2, 0.0)) - s;
}

// From p along dir to the front of the sphere of radius r; 0 when missed.
float distancetoplanet(vec3 p, vec3 dir, float r)
{
    float s = -dot(p, dir);
    if (s < 0.0)
        return 0.0;
    float b2 = dot(p, p) - s * s;
    if (b2 > r * r)
        return 0.0;
    return s - sqrt(r * r - b2);
}

void main()
{
    vec2 coord = vec2((gl_FragCoord.x + 0.125) * ooresolution.x, (gl_FragCoord.y + 0.125) * ooresolution.y);
    vec3 code = texture(tex_depth, coord).rgb;
    vec3 V = normalize(viewvec);
    vec3 L = normalize(lightvec);
    float planet = atmoconstant.w;
    float thickness = atmoconstant.z;
    float outer = planet + thickness;
    float d = code.r * 65536.0 + code.g * 256.0 + code.b;
    if (d > 65536.0) {
        // No surface: the ray ends on the ground below or at the top of the air.
        d = distancetoplanet(worldposition, V, planet);
        if (d <= 0.0)
            d = distancetoouter(worldposition, V, outer);
    } else {
        d = d * atmoconstant.y;
    }

    int n = numofsamples;
    float oos = 1.0 / float(n);
    vec3 k = atmowavelength * atmoconstant.x;
    float VdL = dot(V, L);
    float phase = 3.0 / (16.0 * ATMOSPHERE_PI) * (1.0 + VdL * VdL);
    vec3 outscatter = d * oos * k;
    vec3 ext = k * 0.5;
    vec3 colour = vec3(0.0);
    if (d > 4.0)
        colour = vec3(min(max(VdL - 0.9998, 0.0) * 262144.0, 16.0));
    float f = 1.0;
    for (int i = 0; i < n; i++) {
        vec3 q = worldposition + V * d * f;
        float sunpath = distancetoouter(q, L, outer);
        float h = clamp(1.0 - (length(q) - planet) / thickness, 0.0, 1.0);
        h = h * h;
        float density = 8.0 * h;
        vec3 rayleigh = 6.0 * exp(-sunpath * density * 0.25 * k);
        colour = colour * exp(-outscatter * density);
        colour += (1.0 - exp(-d * oos * ext * density)) * rayleigh * phase * k / ext;
        f -= oos;
    }
    fragcolor = vec4(converttosrgb3f(colour), 1.0);
}
