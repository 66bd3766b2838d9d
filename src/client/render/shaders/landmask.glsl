// The land mask: one 16-bit texel per 4 x 4 squares of 4 units, one bit per
// square, bit 4 (z mod 4) + (x mod 4); the texture spans world x and z from
// -4096 to 12288. Also the pre-pass's distance colour, which both programs
// that draw into the pre-pass write.
vec2 landmaskcoord(vec3 p)
{
    return vec2((p.x * 0.125 + 512.0) * 0.00048828125, (p.z * 0.125 + 512.0) * 0.00048828125);
}

bool landmasked(usampler2D mask, vec2 st)
{
    uint mx = uint(st.x * 4.0 * 1024.0) & 3u;
    uint mz = uint(st.y * 4.0 * 1024.0) & 3u;
    uint word = texture(mask, st).r;
    return ((word >> (mz * 4u + mx)) & 1u) == 0u;
}

// The eye distance in three 8-bit digits: 256 units, 1 unit, 1/256 unit.
vec4 distancecolour(vec3 eyevec)
{
    float d = length(eyevec);
    vec3 digits = floor(fract(vec3(d * 0.0000152587890625, d * 0.00390625, d)) * 256.0) / 255.0;
    return vec4(digits, 1.0);
}
