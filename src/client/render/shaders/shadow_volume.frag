out vec4 fragcolor;

void main()
{
    fragcolor = vec4(0.0, 1.0, 0.0, 0.0625);
}
