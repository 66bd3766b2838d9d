// The land mask: one 16-bit texel per 4 x 4 squares of 4 units, one bit per
// square, bit 4 (z mod 4) + (x mod 4); the texture spans world x and z from
// -4096 to 12288.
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
