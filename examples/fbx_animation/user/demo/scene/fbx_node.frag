#version 430 compatibility
// The square's orange, its material's diffuse colour.
void main()
{
    gl_FragColor = vec4(1.0, 0.55, 0.2, 1.0);
}
