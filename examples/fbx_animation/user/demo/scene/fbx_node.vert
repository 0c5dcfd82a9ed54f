#version 430 compatibility
// The FBX module's vertices through their node's animated matrix: node 1
// of the scene's hierarchy (node 0 is the root, node 1 the square), then
// the module's own scene matrix, then the layer's view.
layout(location = 0) in vec3 position;
layout(std140, binding = 0) uniform hierarchy_matrices { mat4 node_matrix[2]; };
layout(std140, binding = 14) uniform fbx_scene_matrix { mat4 scene_matrix; };
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * (scene_matrix * node_matrix[1] * vec4(position, 1.0));
}
