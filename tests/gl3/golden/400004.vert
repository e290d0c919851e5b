#version 300 es
#define VSIN(index) layout(location = index) in
#define VSOUT out
#define FSIN in
#define FRAGCOLOR(c) (fragColor = c)
precision highp float;
precision highp int;
#define ATTRIB_POS    0
#define ATTRIB_NORMAL    1
#define ATTRIB_COLOR    2
#define ATTRIB_WEIGHTS    3
#define ATTRIB_INDICES    4
#define ATTRIB_TEXCOORDS0    5
VSIN(ATTRIB_POS)    vec3 in_pos;
VSIN(ATTRIB_NORMAL)    vec3 in_normal;
VSIN(ATTRIB_COLOR)    vec4 in_color;
VSIN(ATTRIB_WEIGHTS)    vec4 in_weights;
VSIN(ATTRIB_INDICES)    vec4 in_indices;
VSIN(ATTRIB_TEXCOORDS0)    vec2 in_tex0;
uniform highp mat4 u_proj;
uniform highp mat4 u_view;
uniform highp mat4 u_world;
uniform mediump vec4 u_materialAmbient;
uniform mediump vec2 u_fogData;
uniform mediump vec4 u_surfProps;
#define surfAmbient (u_surfProps.x)
#define surfSpecular (u_surfProps.y)
#define surfDiffuse (u_surfProps.z)
uniform highp vec3 u_eye;
uniform highp mat4 u_boneMatrices[32];
uniform mediump vec4 u_meshAmbient[8];
uniform highp vec4 u_meshEnds[2];
VSOUT mediump vec4 v_color;
VSOUT mediump vec2 v_tex0;
void main(void) {
    highp vec4 Vertex = vec4(0.0);
    highp vec3 Normal = vec3(0.0);
    highp vec3 SkinVertex = vec3(0.0);
    highp vec3 SkinNormal = vec3(0.0);
    for (int i = 0; i < 4; i++) {
        highp mat4 bone = u_boneMatrices[int(in_indices[i])];
        SkinVertex += (bone * vec4(in_pos, 1.0)).xyz * in_weights[i];
        SkinNormal += (mat3(bone) * in_normal) * in_weights[i];
    }
    Vertex = u_world * vec4(SkinVertex, 1.0);
    gl_Position = u_proj * (u_view * Vertex);
    Normal = mat3(u_world) * SkinNormal;
    v_tex0 = in_tex0;
    v_color = in_color;
    highp vec4 vertexNumber = vec4(float(gl_VertexID));
    int run = int(dot(step(u_meshEnds[0], vertexNumber), vec4(1.0)) +
                  dot(step(u_meshEnds[1], vertexNumber), vec4(1.0)));
    mediump vec4 meshAmbient = u_meshAmbient[run];
    v_color.rgb += meshAmbient.rgb;
    v_color.a *= meshAmbient.a;
    v_color = clamp(v_color, 0.0, 1.0);
}
