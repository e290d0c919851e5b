#version 300 es
#define VSIN(index) layout(location = index) in
#define VSOUT out
#define FSIN in
#define FRAGCOLOR(c) (fragColor = c)
precision mediump float;
precision mediump int;
uniform sampler2D tex0;
uniform mediump vec4 u_fogColor;
out vec4 fragColor;
void DoAlphaTest(float a) {
    if (a < 0.5) discard;
}
uniform highp vec3 u_eye;
uniform highp vec3 u_sunPos;
uniform highp vec3 u_sunDir;
uniform sampler2D tex8;
FSIN highp vec4 v_ndc;
uniform sampler2D tex6;
FSIN highp vec2 v_textureCoords;
const float waveStrength = 0.015;
FSIN highp vec3 v_reflectPos;
FSIN highp vec3 v_reflectNormal;
FSIN vec4 v_color;
FSIN vec2 v_tex0;
void main(void) {
    vec4 color = texture(tex0, v_tex0) * v_color;
    DoAlphaTest(color.a);
    FRAGCOLOR(color);
}
