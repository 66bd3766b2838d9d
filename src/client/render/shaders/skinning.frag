out vec4 fragcolor;

void main()
{
    fragcolor = vec4(1.0);
}
