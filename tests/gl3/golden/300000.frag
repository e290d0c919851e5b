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
uniform highp vec3 u_eye;
uniform highp vec3 u_sunPos;
uniform highp vec3 u_sunDir;
FSIN highp vec3 v_reflectPos;
FSIN highp vec3 v_reflectNormal;
uniform mediump vec3 u_skySunDir;
uniform mediump vec3 u_skyColor;
uniform mediump vec3 u_skyTopColor;
uniform mediump vec3 u_sunColor;
uniform mediump vec4 u_cloudsColor;
uniform mediump vec4 u_cloudsTopColor;
uniform sampler2D tex1;
FSIN vec4 v_color;
FSIN vec2 v_tex0;
void main(void) {
    highp vec3 E = normalize(u_eye - v_reflectPos);
    vec3 colour = mix(u_skyColor, u_skyTopColor, abs(E.z));
    float c = max(max(dot(u_skySunDir, E), 0.0) - 0.995, 0.0) * 200.0;
    colour = mix(colour, u_sunColor, c);
    FRAGCOLOR(vec4(colour, 1.0));
}
