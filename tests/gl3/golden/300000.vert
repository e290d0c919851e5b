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
VSOUT mediump vec4 v_color;
VSOUT mediump vec2 v_tex0;
VSOUT highp vec3 v_reflectNormal;
VSOUT highp vec3 v_reflectPos;
void main(void) {
    highp vec4 Vertex = vec4(0.0);
    highp vec3 Normal = vec3(0.0);
    Vertex = u_world * vec4(in_pos, 1.0);
    gl_Position = u_proj * (u_view * Vertex);
    Normal = mat3(u_world) * in_normal;
    v_reflectPos = Vertex.xyz;
    v_reflectNormal = normalize(Normal);
    v_tex0 = in_tex0;
    v_color = in_color;
    v_color.rgb += u_materialAmbient.rgb;
    v_color.a *= u_materialAmbient.a;
    v_color = clamp(v_color, 0.0, 1.0);
}
